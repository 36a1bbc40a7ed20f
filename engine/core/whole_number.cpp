/*
 * Lets std::from_chars read the digits, then refuses leftover text and values outside the caller's
 * bounds, which it does not check itself.
 */
#include "engine/core/whole_number.h"

#include <charconv>

namespace vorlix {

template <std::integral T> std::optional<T> parse_whole_number(std::string_view text, T min, T max) {
    // from_chars takes no '+', no space and, into an unsigned type, no '-'; it refuses what
    // overflows the type.
    T value{};
    char const* const end = text.data() + text.size();
    auto const [stop, error] = std::from_chars(text.data(), end, value);
    // "12a" stops at the 'a', short of `end`, and is refused; an empty text fails through `error`.
    // `value` is still 0 then, so the bounds alone would not catch it.
    if (error != std::errc{} || stop != end || value < min || value > max)
        return std::nullopt;
    return value;
}

// The template's body is only in this file, so a caller links only with a type listed here.
template std::optional<int> parse_whole_number(std::string_view, int, int);
template std::optional<unsigned> parse_whole_number(std::string_view, unsigned, unsigned);
template std::optional<long> parse_whole_number(std::string_view, long, long);
template std::optional<unsigned long> parse_whole_number(std::string_view, unsigned long, unsigned long);
template std::optional<long long> parse_whole_number(std::string_view, long long, long long);
template std::optional<unsigned long long> parse_whole_number(std::string_view, unsigned long long,
                                                              unsigned long long);

} // namespace vorlix

#pragma once

// Every whole number Vorlix reads from text (the command line, the environment, saved
// files, replays) is read here, one strict way: decimal digits, a '-' before a negative
// number, leading zeros allowed; no '+', no spaces, nothing after the digits, nothing past
// the bounds or what the type holds. A "-1" never wraps round into a large unsigned number.

#include <concepts>
#include <optional>
#include <string_view>

namespace vorlix {

// `text` as a whole number from `min` to `max`, both included; nullopt for anything else.
// Made for the signed and unsigned int, long and long long.
template <std::integral T> std::optional<T> parse_whole_number(std::string_view text, T min, T max);

} // namespace vorlix

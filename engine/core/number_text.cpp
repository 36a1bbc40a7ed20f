#include "engine/core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#ifdef __EMSCRIPTEN__
#include <fmt/format.h>
#endif

namespace vorlix {

namespace {

struct Digits {
    std::string digits;
    int exponent; // of the first digit
};

// The shortest digits that read back as the positive, finite `value`.
Digits shortest_digits(double value) {
#ifdef __EMSCRIPTEN__
    // Emscripten's C++ library has no floating-point to_chars; {fmt} finds the same
    // shortest round-trip digits, written plain or with an exponent.
    std::string const text = fmt::format("{}", value);
#else
    char buffer[64];
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string const text(buffer, result.ptr);
#endif
    auto const e = text.find('e');
    std::string digits = text.substr(0, e);
    int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
    auto const dot = digits.find('.');
    exponent += static_cast<int>(dot == std::string::npos ? digits.size() : dot) - 1;
    if (dot != std::string::npos)
        digits.erase(dot, 1);
    // Zeros before the first digit (0.001) or after the last (100) are placement only.
    auto const first = digits.find_first_not_of('0');
    exponent -= static_cast<int>(first);
    digits.erase(0, first);
    digits.erase(digits.find_last_not_of('0') + 1);
    return {digits, exponent};
}

} // namespace

std::string format_shortest(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    if (value == 0)
        return std::signbit(value) ? "-0.0" : "0.0";
    std::string const sign = std::signbit(value) ? "-" : "";
    auto const [digits, exponent] = shortest_digits(std::fabs(value));

    if (exponent < -4 || exponent >= 16) {
        std::string text = sign + digits.substr(0, 1);
        // Appended apart: GCC 12 warns falsely (-Wrestrict) on "." + std::string in release
        // builds.
        if (digits.size() > 1) {
            text += '.';
            text += digits.substr(1);
        }
        char exponent_text[16];
        std::snprintf(exponent_text, sizeof exponent_text, "e%c%02d", exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        return text + exponent_text;
    }
    if (exponent < 0)
        return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    auto const whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole)
        return sign + digits + std::string(whole - digits.size(), '0') + ".0";
    return sign + digits.substr(0, whole) + "." + digits.substr(whole);
}

} // namespace vorlix

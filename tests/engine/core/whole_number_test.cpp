/*
 * Pins down which texts parse_whole_number() accepts and which give an empty optional, first for
 * int and then for unsigned types. Tables pair a text and its bounds with the expected result, and
 * the bounds themselves count as inside. Numbers just beyond a type's range must be refused, not
 * wrapped or cut to the nearest value.
 */
#include "engine/core/whole_number.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace vorlix {
namespace {

constexpr int int_min = std::numeric_limits<int>::min();
constexpr int int_max = std::numeric_limits<int>::max();

// The whole text must be the number: no spaces, plus sign, fraction, exponent or trailing letters,
// though leading zeros are fine. A text can be well formed and still be refused by its bounds, as
// "0" is in 1..100.
TEST(WholeNumberTest, only_plain_decimal_numbers_within_the_bounds_are_read) {
    struct Case {
        char const* text;
        int min;
        int max;
        std::optional<int> expected;
    };
    Case const cases[] = {
        {"", 0, 100, std::nullopt},
        {"abc", 0, 100, std::nullopt},
        {"x5", 0, 100, std::nullopt},
        {"5x", 0, 100, std::nullopt},
        {"30fps", 0, 100, std::nullopt},
        {"3.5", 0, 100, std::nullopt},
        {"1e2", 0, 100, std::nullopt},
        {"0x10", 0, 100, std::nullopt},
        {"0", 0, 100, 0},
        {"100", 0, 100, 100},
        {"1", 1, 100, 1},
        {"101", 0, 100, std::nullopt},
        {"0", 1, 100, std::nullopt},
        {"007", 0, 100, 7},
        {"-1", 0, 100, std::nullopt},
        // As every caller has read it: a minus on zero is zero.
        {"-0", 0, 100, 0},
        {"-10", -10, 10, -10},
        {"-11", -10, 10, std::nullopt},
        {"11", -10, 10, std::nullopt},
        {"+5", 0, 100, std::nullopt},
        {"+", 0, 100, std::nullopt},
        {"-", -10, 10, std::nullopt},
        {"--5", -10, 10, std::nullopt},
        {" 5", 0, 100, std::nullopt},
        {"5 ", 0, 100, std::nullopt},
        {"5\n", 0, 100, std::nullopt},
        {"1 0", 0, 100, std::nullopt},
        {"2147483647", 0, int_max, int_max},
        {"-2147483648", int_min, int_max, int_min},
        {"2147483648", 0, int_max, std::nullopt},
        {"-2147483649", int_min, int_max, std::nullopt},
        {"99999999999999999999", 0, int_max, std::nullopt},
    };
    // EXPECT_EQ does not stop the loop, so one run reports each failing case. The trace quotes the
    // text, which makes spaces and newlines visible.
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" in " + std::to_string(c.min) + ".." +
                     std::to_string(c.max));
        EXPECT_EQ(parse_whole_number(c.text, c.min, c.max), c.expected);
    }
}

// Unlike the int version, which reads "-0" as 0, an unsigned type refuses a minus even on zero.
// The second and third cases are the largest 64-bit value and one more.
TEST(WholeNumberTest, unsigned_numbers_take_no_minus_and_the_whole_range) {
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        char const* text;
        std::optional<std::uint64_t> expected;
    };
    Case const cases[] = {
        {"0", 0},
        {"18446744073709551615", top},
        {"18446744073709551616", std::nullopt},
        {"-1", std::nullopt},
        {"-0", std::nullopt},
        {"+1", std::nullopt},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_whole_number<std::uint64_t>(c.text, 0, top), c.expected);
    }
    // One more than the 32-bit maximum: cut down to 32 bits it would become 0, which lies within
    // the bounds.
    EXPECT_EQ(parse_whole_number<std::uint32_t>("4294967296", 0, std::numeric_limits<std::uint32_t>::max()),
              std::nullopt);
}

} // namespace
} // namespace vorlix

/*
 * Checks the exact text format_shortest gives for a table of doubles, then parses each text back
 * to the same value.
 */
#include "engine/core/number_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace vorlix {
namespace {

TEST(NumberTextTest, doubles_print_as_the_shortest_text_that_reads_back) {
    struct Case {
        double value;
        char const* text;
    };
    // The rows sit on both sides of each change of layout: 0.0001 stays plain but 0.00009999 takes
    // an exponent, and so does 1e16 but not 9999999999999998.0. Whole numbers keep ".0".
    Case const cases[] = {
        {0.0, "0.0"},
        {1.0, "1.0"},
        {55.0, "55.0"},
        {0.5, "0.5"},
        {3.0000000000000004, "3.0000000000000004"},
        {1.0000000000000004, "1.0000000000000004"},
        {55.000000000000014, "55.000000000000014"},
        {4.440892098500626e-16, "4.440892098500626e-16"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00009999, "9.999e-05"},
        {1e-5, "1e-05"},
        {1.5e-300, "1.5e-300"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {123456789012345680.0, "1.2345678901234568e+17"},
        {1e100, "1e+100"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {-2.5, "-2.5"},
        {-1e-7, "-1e-07"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(format_shortest(test.value), test.text);
        // The comparison is exact on purpose: 3.0000000000000004 is the very next double after 3,
        // so one digit less would read back as 3.
        EXPECT_EQ(std::strtod(format_shortest(test.value).c_str(), nullptr), test.value);
    }
}

} // namespace
} // namespace vorlix

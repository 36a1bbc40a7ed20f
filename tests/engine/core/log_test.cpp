#include "engine/core/log.h"

#include <gtest/gtest.h>
#include <string>

namespace vorlix {
namespace {

TEST(ErrorLineTest, every_error_is_one_line_after_the_programs_name) {
    struct Case {
        char const* message;
        char const* line;
    };
    Case const cases[] = {
        {"Cannot replay run.replay: No such file or directory",
         "vorlix: Cannot replay run.replay: No such file or directory\n"},
        // A contract's message is kept exactly as it was thrown.
        {"The entity/system must be alive.", "vorlix: The entity/system must be alive.\n"},
        // A library's reason may bring its own line breaks; they must not split the report.
        {"Cannot open the window: first\nsecond\n", "vorlix: Cannot open the window: first second\n"},
        {"reason\r\n", "vorlix: reason\n"},
        {"", "vorlix: \n"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.message);
        EXPECT_EQ(error_line(test.message), test.line);
    }
}

} // namespace
} // namespace vorlix

#include "engine/core/app_name.h"

#include "engine/core/contract.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

namespace vorlix {
namespace {

// The unit tests' main gives the game's name, as the program does first thing. Folders,
// replays and error lines made under one name must be found under it: a second name, or
// an empty one, is refused and the first stays.
TEST(AppNameTest, the_name_is_given_once_and_kept) {
    EXPECT_EQ(app_name(), "vorlix");
    EXPECT_NO_THROW(set_app_name("vorlix")) << "the same name again changes nothing";
    for (char const* other : {"Vorlix", "vorlix2", ""}) {
        SCOPED_TRACE(other);
        EXPECT_THROW(set_app_name(other), ContractViolation);
        EXPECT_EQ(app_name(), "vorlix");
    }
    EXPECT_EQ(error_line("no display"), "vorlix: no display\n");
}

} // namespace
} // namespace vorlix

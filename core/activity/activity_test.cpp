/*
 * Checks that enum names and values convert both ways and that the action helpers fill their
 * fields as asked.
 */
#include <gtest/gtest.h>

#include "core/activity/activity.h"

namespace pivra {
namespace {

// Looping over the name lists covers newly listed names too. Matching is case-sensitive, and
// priorities must keep their order for comparisons with <.
TEST(ActivityEnums, NamesRoundTripAndMatchExactly) {
    for (auto name : template_names()) EXPECT_EQ(name_of(*template_from_name(name)), name);
    for (auto name : state_names()) EXPECT_EQ(name_of(*state_from_name(name)), name);
    for (auto name : priority_names()) EXPECT_EQ(name_of(*priority_from_name(name)), name);
    for (auto name : reason_names()) EXPECT_EQ(name_of(*reason_from_name(name)), name);
    EXPECT_EQ(priority_from_name("urgent"), ActivityPriority::urgent);
    EXPECT_FALSE(priority_from_name("Urgent"));
    EXPECT_FALSE(state_from_name(""));
    EXPECT_LT(ActivityPriority::high, ActivityPriority::urgent);
}

// Both helpers leave url empty; make_action_owned also leaves dismiss false.
TEST(MakeAction, CopiesTextsWithoutLink) {
    const Action a = make_action("allow", "Allow", true);
    EXPECT_EQ(a, (Action{"allow", "Allow", std::nullopt, true}));
    EXPECT_EQ(make_action_owned("open", "Open 3 files"), (Action{"open", "Open 3 files", std::nullopt, false}));
}

} // namespace
} // namespace pivra

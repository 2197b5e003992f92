/*
 * Drives BatteryCards with made-up readings, without sysfs or the loop. The table test plays a
 * sequence of passes into a fresh store and compares the log of the last pass alone, which shows
 * that each decision rests on the pass before. The second test looks at the stored cards
 * themselves, for the fields the log text leaves out.
 */
#include "app/providers/battery/battery_provider.h"

#include <gtest/gtest.h>

#include "app/providers/battery/battery_cards.h"
#include "app/providers/card_log_for_test.h"

namespace pivra {
namespace {

// One call of BatteryCards::pass; a case leaves out `cards_on` unless it tests the switch.
struct Pass {
  std::optional<BatteryStatus> status;
  bool cards_on = true;
};

constexpr BatteryStatus on_battery(std::uint8_t percent) { return {percent, false}; }
constexpr BatteryStatus charging(std::uint8_t percent) { return {percent, true}; }

TEST(BatteryCards, ShowWhatChangedSinceThePreviousPass) {
  // The start of a low-battery line in the log; each case adds the percent and the state, so both
  // are checked against the reading.
  const std::string low = "+pivra.battery-low Battery low | ";
  const struct {
    std::string_view name;
    std::vector<Pass> passes;
    // In the order the store received them: unplugging at 20 % gives the power-source card first,
    // then the alert. An empty list means that the last pass must leave the store alone.
    std::vector<std::string> last_pass_cards;
  } cases[] = {
      {"21 to 20", {{on_battery(21)}, {on_battery(20)}}, {low + "20% left · plug in soon | warning"}},
      {"11 to 10", {{on_battery(11)}, {on_battery(10)}}, {low + "10% left · plug in soon | error"}},
      {"10 to 9", {{on_battery(10)}, {on_battery(9)}}, {}},
      {"25 to 8: one card", {{on_battery(25)}, {on_battery(8)}}, {low + "8% left · plug in soon | error"}},
      {"rising through 20", {{on_battery(19)}, {on_battery(21)}}, {}},
      {"unplugged at 20 after 21 charging",
       {{charging(21)}, {on_battery(20)}},
       {"+pivra.battery On battery | 20% | info", low + "20% left · plug in soon | warning"}},
      {"plugged in", {{on_battery(15)}, {charging(15)}}, {"+pivra.battery Charging | 15% | success"}},
      {"charging stays charging", {{charging(50)}, {charging(51)}}, {}},
      {"first pass on battery below 10", {{on_battery(5)}}, {}},
      {"first pass after the battery was missing", {{on_battery(30)}, {std::nullopt}, {on_battery(5)}}, {}},
      {"no battery", {{std::nullopt}, {std::nullopt}}, {}},
      {"switched off", {{on_battery(21)}, {on_battery(20), false}}, {}},
      {"a change made while off never shows later",
       {{charging(30), false}, {on_battery(30), false}, {on_battery(30)}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store and new rules for each case, since a baseline left from the case before would
    // turn a first pass into a comparison.
    ActivityStore store;
    BatteryCards cards(store);
    test::CardLog log(store);
    for (const Pass& pass : c.passes) {
      // Drops what earlier passes logged, so that only the last pass is left to compare.
      log.take();
      cards.pass(pass.status, pass.cards_on);
    }
    EXPECT_EQ(log.take(), c.last_pass_cards);
  }
}

TEST(BatteryCards, PluggingInRemovesTheLowBatteryCardAtOnce) {
  ActivityStore store;
  BatteryCards cards(store);
  cards.pass(on_battery(21), true);
  cards.pass(on_battery(20), true);
  // Without this the check after plugging in would also hold if the alert had never been shown.
  ASSERT_TRUE(store.get(std::string(kBatteryLowCardId)));
  // The charge stays at 20, so the change of power alone must remove the alert.
  cards.pass(charging(20), true);
  EXPECT_FALSE(store.get(std::string(kBatteryLowCardId)));
  std::optional<Activity> shown = store.get(std::string(kBatteryCardId));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->icon, "builtin:battery-charging");
  EXPECT_EQ(shown->template_, ActivityTemplate::level);
  EXPECT_EQ(shown->priority, ActivityPriority::high);
  // 20 / 100.0; the fallback of -1 makes a card without progress fail the comparison.
  EXPECT_DOUBLE_EQ(shown->progress.value_or(-1), 0.2);
  ASSERT_TRUE(shown->expires_at);
  // The card's ttl of 3.0 appears as 3000 between the two times.
  EXPECT_EQ(*shown->expires_at - shown->updated_at, 3000u);
}

} // namespace
} // namespace pivra

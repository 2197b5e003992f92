/*
 * Drives the quick tools' commands and card buttons through a fake application and checks the
 * activity cards, replies and events that come out. Each test, or each case of a table, builds its
 * own ToolsIsland, so cards and flags start fresh. Time passes by writing to the shared clock,
 * which the store reads as well, so expected times are exact sums. Button presses go straight to
 * handle_tool_press, except in one test that sends them through the store's broadcast to a thread.
 */
#include <gtest/gtest.h>

#include "app/tools/tool_actions.h"
#include "app/tools/tool_cards.h"
#include "app/tools/tools_test_support.h"

namespace pivra::test {
namespace {

using Json = nlohmann::ordered_json;

TEST(TimerCommand, TitlesAndLengthFollowTheMinutesAsked) {
  struct Case {
    std::uint32_t asked;
    const char* title;
    std::uint64_t minutes;
  };
  // Requests are held between 1 and 1440 minutes: 0 is raised to 1 and 5000 is cut to a full day.
  // Whole hours are titled in hours, so 120 gives "2 h", while 90 stays in minutes.
  for (const Case& c : {Case{0, "1 min timer", 1}, Case{60, "1 h timer", 60}, Case{90, "90 min timer", 90},
                        Case{120, "2 h timer", 120}, Case{5000, "24 h timer", 1440}}) {
    SCOPED_TRACE(c.asked);
    ToolsIsland island;
    ASSERT_TRUE(island.call("start_timer", Json{{"minutes", c.asked}}).ok());
    std::optional<Activity> timer = island.store->get(kTimerCardId);
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->title, c.title);
    EXPECT_EQ(timer->template_, ActivityTemplate::countdown);
    EXPECT_EQ(timer->priority, ActivityPriority::high);
    // The end is an absolute time in milliseconds on the test's clock, so 90 minutes means
    // 5,400,000 past the current reading.
    EXPECT_EQ(*timer->ends_at, island.clock->load() + c.minutes * 60'000);
    ASSERT_EQ(timer->actions.size(), 2u);
    EXPECT_EQ(timer->actions[0].label, "+1 min");
    EXPECT_FALSE(timer->actions[0].dismiss);
    EXPECT_TRUE(timer->actions[1].dismiss);
  }
}

TEST(TimerCommand, RefusesMinutesThatAreNoUnsigned32BitNumber) {
  ToolsIsland island;
  // The integer case is 2^32, one above the largest 32-bit value, and must be refused rather than
  // wrapped to 0. Fractions, negatives, strings and null are refused as well, not converted.
  for (const Json& minutes : {Json(1.5), Json(-1), Json(4294967296ull), Json("5"), Json(nullptr)}) {
    SCOPED_TRACE(minutes.dump());
    CommandResult reply = island.call("start_timer", Json{{"minutes", minutes}});
    ASSERT_FALSE(reply.ok());
    EXPECT_NE(reply.error().sentence.find(R"(invalid argument "minutes" for command "start_timer")"), std::string::npos)
        << reply.error().sentence;
  }
  // A refused call must leave no card behind.
  EXPECT_FALSE(island.store->get(kTimerCardId));
}

TEST(TimerCommand, AddAMinuteExtendsARunningTimerAndRestartsAnEndedOne) {
  ToolsIsland island;
  const std::uint64_t start = island.clock->load();
  ASSERT_TRUE(island.call("start_timer", Json{{"minutes", 1}}).ok());
  const ActionInvoked add{std::string(kTimerCardId), "add", std::string(kTimerCardId), std::nullopt};

  *island.clock = start + 30'000;  // 30 s left
  // The added minute goes onto the existing end: 30 s left plus 60 s makes 90 s from now.
  handle_tool_press(*island.store, add, island.clock->load());
  EXPECT_EQ(*island.store->get(kTimerCardId)->ends_at, island.clock->load() + 90'000);

  const std::uint64_t ended = *island.store->get(kTimerCardId)->ends_at;
  *island.clock = ended + 10'000;  // ran out 10 s ago
  // Once the timer has run out, the minute counts from now. Added to the old end, which lies 10 s
  // back, it would leave just 50 s.
  handle_tool_press(*island.store, add, island.clock->load());
  EXPECT_EQ(*island.store->get(kTimerCardId)->ends_at, island.clock->load() + 60'000);
}

TEST(Stopwatch, StopTitlesTheCardWithTheElapsedTime) {
  struct Case {
    std::int64_t elapsed_ms;
    const char* title;
  };
  // Tenths are cut, not rounded: 75,340 ms shows 1:15.3, and 3,599,999 ms stays at 59:59.9 instead
  // of turning into an hour. From one hour on the tenths are dropped. The negative case sets the
  // clock 5 s before the start, as after a clock correction, and must read as zero.
  for (const Case& c : {Case{75'340, "Stopwatch · 1:15.3"}, Case{3'723'900, "Stopwatch · 1:02:03"},
                        Case{3'599'999, "Stopwatch · 59:59.9"}, Case{-5'000, "Stopwatch · 0:00.0"}}) {
    SCOPED_TRACE(c.title);
    ToolsIsland island;
    const std::uint64_t start = island.clock->load();
    ASSERT_TRUE(island.call("start_stopwatch").ok());
    EXPECT_EQ(*island.store->get(kStopwatchCardId)->started_at, start);
    *island.clock = start + c.elapsed_ms;
    handle_tool_press(*island.store, {std::string(kStopwatchCardId), "stop", std::string(kStopwatchCardId), std::nullopt},
                      island.clock->load());
    std::optional<Activity> stopped = island.store->get(kStopwatchCardId);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->title, c.title);
    EXPECT_EQ(stopped->subtitle, "Stopped");
    EXPECT_EQ(stopped->state, ActivityState::success);
    // The start time has to go, as the elapsed time now stands fixed in the title.
    EXPECT_FALSE(stopped->started_at);
    EXPECT_EQ(stopped->expires_at, island.clock->load() + 120'000);
    ASSERT_EQ(stopped->actions.size(), 1u);
    EXPECT_TRUE(stopped->actions[0].dismiss);
  }
}

TEST(Stopwatch, ASecondStartRestartsTheCountAndAStopWithoutACardDoesNothing) {
  ToolsIsland island;
  const ActionInvoked stop{std::string(kStopwatchCardId), "stop", std::string(kStopwatchCardId), std::nullopt};
  // This stop comes before any start, and it must not create a card.
  handle_tool_press(*island.store, stop, island.clock->load());
  EXPECT_FALSE(island.store->get(kStopwatchCardId));

  ASSERT_TRUE(island.call("start_stopwatch").ok());
  *island.clock += 5'000;
  ASSERT_TRUE(island.call("start_stopwatch").ok());
  EXPECT_EQ(*island.store->get(kStopwatchCardId)->started_at, island.clock->load());
}

TEST(ToolActions, TheThreadActsOnPressesFromTheBroadcastUntilItCloses) {
  ToolsIsland island;
  ASSERT_TRUE(island.call("start_stopwatch").ok());
  // The capture subscribes on the test's thread before the new thread exists, so presses announced
  // right afterwards have a receiver however late that thread gets going.
  std::thread actions([presses = island.store->subscribe(), store = island.store]() mutable {
    run_tool_actions(std::move(presses), *store);
  });
  *island.clock += 1'500;
  // A press on a foreign card comes first; the thread has to get past it to reach the stopwatch's
  // own.
  island.store->announce(ActionInvoked{"other.card", "stop", "other.card", std::nullopt});
  island.store->announce(ActionInvoked{std::string(kStopwatchCardId), "stop", std::string(kStopwatchCardId), std::nullopt});
  // Closing the broadcast lets run_tool_actions return, without which the join would hang. Presses
  // announced before the close must still be handled.
  island.store->close_broadcast();
  actions.join();
  EXPECT_EQ(island.store->get(kStopwatchCardId)->title, "Stopwatch · 0:01.5");
}

TEST(ToolFlags, SwitchesReplyTheStatusAndTellEveryPage) {
  ToolsIsland island;
  CommandResult dnd = island.call("set_dnd", Json{{"enabled", true}});
  ASSERT_TRUE(dnd.ok());
  EXPECT_EQ(dnd->json, R"({"keep_awake":false,"dnd":true,"picking":false,"snipping":false})");
  CommandResult awake = island.call("set_keep_awake", Json{{"enabled", true}});
  ASSERT_TRUE(awake.ok());
  EXPECT_EQ(awake->json, R"({"keep_awake":true,"dnd":true,"picking":false,"snipping":false})");
  EXPECT_EQ(island.call("get_tools")->json, awake->json);
  // Exactly two events are expected: get_tools reads the flags without announcing them.
  EXPECT_EQ(island.tools_events(), (std::vector<std::string>{dnd->json, awake->json}));

  ASSERT_TRUE(island.call("set_keep_awake", Json{{"enabled", false}}).ok());
  // The channel holds the two keep-awake wishes in call order; the set_dnd call before them put
  // nothing into it.
  EXPECT_EQ(island.keep_awake->receive(), true);
  EXPECT_EQ(island.keep_awake->receive(), false);
  EXPECT_FALSE(island.call("set_dnd", Json{{"enabled", "yes"}}).ok());
}

} // namespace
} // namespace pivra::test

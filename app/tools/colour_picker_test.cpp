/*
 * Tests whole picker runs against a scripted desktop, and the mouse and key handlers on their own.
 * PickerRun joins a store, a fake desktop and the shared values; a test fills the script, calls
 * run() and then checks the result, the copied texts and the cards. The picker's time limits
 * follow the fake desktop's clock, so a 30-second limit is reached without a real wait, while the
 * card thread still runs as a real thread.
 */
#include "app/tools/colour_picker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <variant>

#include "app/tools/fake_picker_desktop.h"
#include "app/tools/tools_test_support.h"
#include "core/testing/desktop_services.h"

namespace pivra::test {
namespace {

using Kind = PickerEvent::Kind;
using namespace std::chrono_literals;

// The picker is given the first id, while clicks on the island carry the second. They differ so
// that a click counts as on the island only if the picker has looked up the top-level window.
constexpr NativeWindowId kIsland = 77;
constexpr NativeWindowId kIslandFrame = 7;

// One run of the picker over a scripted desktop.
struct PickerRun {
  ToolsIsland island;
  FakePickerDesktop desktop;
  PickerShared shared;
  std::vector<std::string> copied;
  // Subscribed before the run, so that its first card is not missed. It is declared after island
  // because its initialiser uses the island's store.
  BroadcastReceiver<ServerEvent> changes = island.store->subscribe();

  PickerRun() { desktop.island_frame = kIslandFrame; }

  void run() {
    // Stands in for pick_colour, which switches picking on before its thread starts; the run
    // itself only switches it off.
    ASSERT_TRUE(island.tools->start_picking());
    PickerTools with{island.tools, [this](std::string_view text) {
                       copied.emplace_back(text);
                       return Status{};
                     }};
    with.now = [this] { return desktop.now(); };
    // A real pause, but much shorter than the default 60 ms, to keep the tests quick.
    with.card_pause = [] { std::this_thread::sleep_for(1ms); };
    run_colour_picker(shared, desktop, kIsland, with);
  }

  // Titles of the colour cards the run put up, in order.
  std::vector<std::string> colour_cards() {
    // Takes the waiting events off the receiver without blocking, so a second call would not
    // return the same titles again.
    std::vector<std::string> titles;
    for (;;) {
      Received<ServerEvent> received = changes.try_recv();
      if (!std::holds_alternative<ServerEvent>(received)) break;
      const auto* updated = std::get_if<ActivityUpdated>(&std::get<ServerEvent>(received));
      if (updated && updated->activity.id == kColourCardId) titles.push_back(updated->activity.title);
    }
    return titles;
  }
};

TEST(ColourPicker, HowARunEnds) {
  struct Case {
    const char* name;
    std::vector<PickerStep> script;
    PickResult result;
  };
  // The last two cases differ only in the window clicked: 7 is the island's frame and cancels,
  // 1234 is not and picks.
  const std::vector<Case> cases = {
      {"left click", {event_step(Kind::motion), event_step(Kind::left_down), event_step(Kind::left_up)},
       PickResult::picked},
      {"right click", {event_step(Kind::right_down), event_step(Kind::right_up)}, PickResult::cancelled},
      {"escape", {event_step(Kind::motion), event_step(Kind::escape)}, PickResult::cancelled},
      {"click on the island", {event_step(Kind::left_down, {3, 3}, kIslandFrame), event_step(Kind::left_up)},
       PickResult::cancelled},
      {"click on another window", {event_step(Kind::left_down, {3, 3}, 1234), event_step(Kind::left_up)},
       PickResult::picked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new run for each case, so that no card, copied text or cancel carries over.
    PickerRun run;
    run.desktop.script.assign(c.script.begin(), c.script.end());
    run.run();
    EXPECT_EQ(run.shared.result, c.result);
    EXPECT_FALSE(run.island.tools->status().picking);
    EXPECT_FALSE(run.desktop.input_held);
    EXPECT_FALSE(run.shared.button_held);
    EXPECT_EQ(run.desktop.events_given, c.script.size()) << "the release is waited for";
    std::optional<Activity> card = run.island.store->get(kColourCardId);
    if (c.result == PickResult::picked) {
      EXPECT_EQ(run.copied, std::vector<std::string>{"#FF0000"});
      ASSERT_TRUE(card);
      EXPECT_EQ(card->title, "Copied #FF0000");
      EXPECT_EQ(card->subtitle, "rgb(255, 0, 0)");
      EXPECT_EQ(card->state, ActivityState::success);
      // The picked card's ttl of 5 is in seconds, the store's clock in milliseconds.
      EXPECT_EQ(card->expires_at, run.island.clock->load() + 5'000);
    } else {
      EXPECT_TRUE(run.copied.empty());
      EXPECT_FALSE(card);
    }
    const std::vector<std::string> events = run.island.tools_events();
    ASSERT_FALSE(events.empty());
    // The last event must report picking as off, as stop_picking() is the run's final step.
    EXPECT_NE(events.back().find(R"("picking":false)"), std::string::npos);
  }
}

// Calls the handlers directly, with no desktop or thread, so their return values can be checked
// after each event. The negative x also tests that a point survives being packed into one integer.
TEST(ColourPicker, TheHooksSwallowTheEndingClickAndItsReleaseOnly) {
  PickerShared shared;
  EXPECT_FALSE(picker_mouse_event(shared, {Kind::motion, {4, 5}, 0}));
  EXPECT_EQ(shared.get_point(), (ScreenPoint{4, 5}));
  EXPECT_FALSE(picker_mouse_event(shared, {Kind::left_up, {4, 5}, 0}));  // a release before any press
  EXPECT_TRUE(picker_mouse_event(shared, {Kind::left_down, {-6, 7}, 0}));
  EXPECT_EQ(shared.result, PickResult::picked);
  EXPECT_EQ(shared.get_point(), (ScreenPoint{-6, 7}));
  EXPECT_FALSE(picker_mouse_event(shared, {Kind::motion, {50, 50}, 0}));
  EXPECT_EQ(shared.get_point(), (ScreenPoint{-6, 7})) << "the picked point stays";
  EXPECT_FALSE(picker_mouse_event(shared, {Kind::right_down, {1, 1}, 0})) << "only the first end counts";
  EXPECT_FALSE(picker_key_event(shared, {Kind::escape, {1, 1}, 0}));
  EXPECT_EQ(shared.result, PickResult::picked);
  // Swallowed although the run is over, because its press was; the next release has no such press
  // and passes through.
  EXPECT_TRUE(picker_mouse_event(shared, {Kind::left_up, {-6, 7}, 0}));
  EXPECT_FALSE(picker_mouse_event(shared, {Kind::left_up, {-6, 7}, 0}));
}

TEST(ColourPicker, ThirtySecondsWithoutAPickCancel) {
  PickerRun run;
  // Forty motions, one second apart on the fake clock. The thirtieth brings it to the 30 s limit,
  // so the loop stops with ten steps unread.
  for (int i = 0; i < 40; ++i) run.desktop.script.push_back(event_step(Kind::motion, {i, i}, 0, 1s));
  run.run();
  EXPECT_EQ(run.shared.result, PickResult::cancelled);
  EXPECT_EQ(run.desktop.events_given, 30u);
  EXPECT_FALSE(run.island.store->get(kColourCardId));
  EXPECT_TRUE(run.copied.empty());
}

TEST(ColourPicker, TheReleaseIsAwaitedAtMostHalfASecond) {
  PickerRun run;
  run.desktop.script.push_back(event_step(Kind::left_down));
  // No release is in the script. After the press, five motions of 100 ms use up the 500 ms wait,
  // which gives 1 + 5 events.
  for (int i = 0; i < 20; ++i) run.desktop.script.push_back(event_step(Kind::motion, {i, i}, 0, 100ms));
  run.run();
  EXPECT_EQ(run.shared.result, PickResult::picked);
  EXPECT_EQ(run.desktop.events_given, 1u + 5u);
  EXPECT_EQ(run.copied, std::vector<std::string>{"#FF0000"});
}

// No input follows the second press: the run ends on the cancel alone, long
// before its time limit.
TEST(ColourPicker, ASecondPickEndsTheRunWithoutWaitingForInput) {
  PickerRun run;
  run.desktop.waits_at_end_for_cancel = true;
  run.desktop.script.push_back(event_step(Kind::motion));
  // A step with no event: it calls cancel() in the middle of the run and is not counted in
  // events_given.
  run.desktop.script.push_back(PickerStep{std::nullopt, 10ms, [&] { run.shared.cancel(); }, 0});
  run.run();
  EXPECT_EQ(run.shared.result, PickResult::cancelled);
  EXPECT_TRUE(run.desktop.cancelled_in_wait);
  // The clock is still short of 30 s, so the cancel ended the run and not the limit.
  EXPECT_LT(run.desktop.now(), std::chrono::steady_clock::time_point{} + kPickLimit);
  EXPECT_EQ(run.desktop.events_given, 1u);
  EXPECT_TRUE(run.copied.empty());
  EXPECT_FALSE(run.island.store->get(kColourCardId));
  EXPECT_FALSE(run.island.tools->status().picking);
}

TEST(ColourPicker, TheLiveCardChangesOnlyWithTheColour) {
  PickerRun run;
  // Atomic because the script changes it on the thread that runs the picker while the card thread
  // reads it through pixels.
  std::atomic<bool> blue{false};
  run.desktop.pixels = [&](ScreenPoint) { return blue ? Rgb{0, 0, 255} : Rgb{255, 0, 0}; };
  run.desktop.script.push_back(PickerStep{std::nullopt, 0ms, [&] { blue = true; }, 5});
  // A read under way may still see red; the ones after it see blue, and the
  // card for it is up before the read after that.
  run.desktop.script.push_back(PickerStep{std::nullopt, 0ms, {}, 4});
  run.desktop.script.push_back(event_step(Kind::left_down));
  run.desktop.script.push_back(event_step(Kind::left_up));
  run.run();
  // Red and blue are read more than once, yet each has one live card; the third title is the final
  // card.
  EXPECT_EQ(run.colour_cards(), (std::vector<std::string>{"#FF0000", "#0000FF", "Copied #0000FF"}));
}

TEST(ColourPicker, AnUnreadablePixelOrARefusedGrabEndsWithoutACopy) {
  PickerRun off_screen;
  off_screen.desktop.pixels = [](ScreenPoint) { return std::nullopt; };
  off_screen.desktop.script = {event_step(Kind::left_down), event_step(Kind::left_up)};
  off_screen.run();
  // The click still counts as a pick; the missing colour is what prevents the copy and removes the
  // card.
  EXPECT_EQ(off_screen.shared.result, PickResult::picked);
  EXPECT_TRUE(off_screen.copied.empty());
  EXPECT_FALSE(off_screen.island.store->get(kColourCardId));
  EXPECT_FALSE(off_screen.island.tools->status().picking);

  // When take_input() is refused, the run is cancelled before the event loop and the card thread
  // start, so the scripted click is never asked for.
  PickerRun refused;
  refused.desktop.grants_input = false;
  refused.desktop.script = {event_step(Kind::left_down)};
  refused.run();
  EXPECT_EQ(refused.shared.result, PickResult::cancelled);
  EXPECT_EQ(refused.desktop.events_given, 0u);
  EXPECT_TRUE(refused.copied.empty());
  EXPECT_FALSE(refused.island.tools->status().picking);
}

// Each press either starts a run or cancels the one in progress, depending on how far the threads
// have come. The number of runs therefore varies, and the test demands at least one run and never
// two holding the input together.
TEST(ColourPicker, QuickPressesNeverOverlapTwoRuns) {
  ToolsIsland island;
  auto picker = std::make_shared<ColourPicker>();
  std::atomic<int> live{0};
  std::atomic<int> most{0};
  std::atomic<int> runs{0};
  // Counts the desktops that hold the input now and keeps the highest count seen. A run gives its
  // place back in release_input(), before picking goes off, so the next one cannot be counted
  // beside it.
  struct CountingDesktop : FakePickerDesktop {
    std::atomic<int>* live;
    std::atomic<int>* most;
    bool take_input() override {
      most->store(std::max(most->load(), ++*live));
      return FakePickerDesktop::take_input();
    }
    void release_input() override {
      --*live;
      FakePickerDesktop::release_input();
    }
  };
  picker->open_desktop = [&] {
    ++runs;
    auto desktop = std::make_unique<CountingDesktop>();
    desktop->live = &live;
    desktop->most = &most;
    desktop->script = {event_step(Kind::motion)};
    return desktop;
  };
  for (int i = 0; i < 10; ++i) pick_colour(island.tools, picker, 0);
  // The runs are detached and use this test's counters by reference, so they must be over before
  // the counters are read and go out of scope.
  ASSERT_TRUE(wait_until([&] { return !island.tools->status().picking; }));
  EXPECT_EQ(most.load(), 1);
  EXPECT_GE(runs.load(), 1);
}

} // namespace
} // namespace pivra::test

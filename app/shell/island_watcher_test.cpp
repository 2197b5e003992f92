/*
 * Runs the watcher's rules and its loop against a scripted desktop, without threads or real time.
 * World plays both the desktop and the island window and logs what is done to the island with the
 * number of the tick. Rig puts a watcher, a settings store and a clock around a World, and
 * ScriptedWaiter takes the place of the sleeping between ticks. Tests change the World before a
 * given tick and compare the log with an expected one, so the tick numbers pin down the grid, the
 * dwell and the keyboard timeout.
 */
#include "app/shell/island_watcher.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/island_placement.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

// The logs name these two by their left edge: "place 0" is the left monitor and "place 1920" the
// right one.
const ScreenRect kLeft{0, 0, 1920, 1080};
const ScreenRect kRight{1920, 0, 2560, 1440};
constexpr NativeWindowId kIsland = 7;
constexpr NativeWindowId kOther = 9;

struct Entry {
  std::uint64_t tick;
  std::string what;
  bool operator==(const Entry&) const = default;
};

// Lets a failed comparison print entries such as "16 hide" in readable form.
std::ostream& operator<<(std::ostream& out, const Entry& e) { return out << e.tick << " " << e.what; }

// The desktop and the island as the watcher sees them, with a log of what
// the watcher did to the island at which tick.
struct World : DesktopProbe, IslandWindowOps {
  // Moved on by the tests, not by the watcher. It stamps the log and also feeds Rig's clock, so
  // time stands still unless ticks pass.
  std::uint64_t tick = 0;
  std::vector<Entry> log;
  int full_screen_asks = 0;

  bool full = false;
  // Not the island, so a test that turns typing on without changing this has the watcher counting
  // a lost keyboard from that tick on.
  NativeWindowId foreground = kOther;
  std::optional<ScreenPoint> cursor = ScreenPoint{5, 5};
  std::vector<Monitor> monitors;
  bool typing = false;
  NativeWindowId island = kIsland;

  World() {
    for (const ScreenRect& area : {kLeft, kRight}) {
      Monitor m;
      m.name = area.x == 0 ? "left" : "right";
      m.area = area;
      m.work_area = area;
      monitors.push_back(m);
    }
  }

  void note(std::string what) { log.push_back({tick, std::move(what)}); }

  NativeWindowId foreground_window() override { return foreground; }
  bool foreground_is_full_screen() override {
    ++full_screen_asks;
    return full;
  }
  std::optional<ScreenPoint> cursor_position() override { return cursor; }
  std::optional<ScreenRect> monitor_at(ScreenPoint p) override {
    for (const Monitor& m : monitors) {
      if (rect_contains(m.area, p)) return m.area;
    }
    return std::nullopt;
  }

  bool island_exists() override { return true; }
  NativeWindowId island_window() override { return island; }
  bool typing_mode() override { return typing; }
  void set_click_through(bool through) override { note(through ? "click-through" : "clickable"); }
  void emit_hover(bool hovered) override { note(hovered ? "hover true" : "hover false"); }
  void hide() override { note("hide"); }
  void show() override { note("show"); }
  void set_no_activate() override { note("no-activate"); }
  void end_typing() override {
    // The next tick then finds typing mode off, which is why "no-activate" follows one tick after
    // "typing ended" in the logs.
    typing = false;
    note("typing ended");
  }
  std::optional<PlacementMonitor> chosen_monitor(const Settings& settings) override {
    // Uses the real choice, with the first monitor as the primary and the followed monitor as the
    // watcher last set it. A completed dwell therefore changes the answer of both place() and the
    // monitor check.
    std::optional<Monitor> m = choose_island_monitor(monitors, monitors.empty() ? std::nullopt : std::optional(monitors[0]),
                                                     settings, followed_monitor());
    if (!m) return std::nullopt;
    return PlacementMonitor{true, m->scale, m->area.x, m->area.y, m->area.width, m->area.height};
  }
  std::optional<PlacementMonitor> place(const Settings& settings) override {
    std::optional<PlacementMonitor> placed = chosen_monitor(settings);
    note(placed ? "place " + std::to_string(placed->x) : "place nowhere");
    return placed;
  }
  void update_appbar(const Settings&) override { note("appbar"); }
};

// A watcher over a World, a settings store in a temporary folder and a
// clock that moves 30 ms per tick.
struct Rig {
  // The order of the members matters, as they are built in the order declared: the store needs the
  // folder, and the watcher keeps references to world, geometry and drawing, which must be there
  // before it and outlive it.
  TempFolder folder;
  World world;
  IslandGeometry geometry;
  std::atomic<bool> drawing{false};
  SettingsStore settings;
  IslandWatcher watcher;

  explicit Rig(const Settings& initial = Settings{})
      : settings(folder / "settings.json", initial),
        watcher(world, world, settings, geometry, drawing, [this] { return world.tick * kWatchTickMs; }) {
    // The followed monitor is not part of the watcher and survives from one test to the next. Left
    // set, it could decide where start() places the island.
    set_followed_monitor(FollowedMonitor{});
    EXPECT_TRUE(watcher.start());
    // Drops the entries start() made, so that expected logs begin with the first tick.
    world.log.clear();
  }

  void change(const std::function<void(Settings&)>& edit) {
    Settings s = snapshot_settings(settings);
    edit(s);
    ASSERT_TRUE(write_settings(settings, s));
  }

  // Runs ticks up to and including `last`, calling `at` before each.
  void run_to(std::uint64_t last, const std::function<void(std::uint64_t)>& at = {}) {
    // Goes on from the current tick, so several calls in one test make up one continuous run.
    while (world.tick < last) {
      ++world.tick;
      // Comes before the watcher's tick, so a change made at tick 16 is already seen by the rules
      // of tick 16.
      if (at) at(world.tick);
      watcher.tick();
    }
  }

  std::vector<Entry> places() const {
    std::vector<Entry> found;
    for (const Entry& e : world.log) {
      // Compares the start of the text, so "place nowhere" is found too.
      if (e.what.rfind("place", 0) == 0) found.push_back(e);
    }
    return found;
  }
};

TEST(IslandWatcher, StartsClickThroughAndPlacesTheIsland) {
  TempFolder folder;
  World world;
  IslandGeometry geometry;
  std::atomic<bool> drawing{false};
  IslandWatcher watcher(world, world, SettingsStore(folder / "settings.json", Settings{}), geometry, drawing,
                        [] { return 0; });
  ASSERT_TRUE(watcher.start());
  EXPECT_EQ(world.log, (std::vector<Entry>{{0, "click-through"}, {0, "place 0"}}));
}

TEST(IslandWatcher, HidesOverAFullScreenWindowOnEverySixteenthTick) {
  enum Change { full_on, full_off, hide_setting_off, drawing_on };
  struct Case {
    const char* what;
    std::map<std::uint64_t, Change> changes;  // before the tick
    std::vector<Entry> expected;
    bool hidden_at_end;
  };
  // A change takes effect at the next multiple of 16: full screen from tick 17 hides the island at
  // 32, and its end at tick 40 brings it back at 48. Turning the setting off or drawing on at tick
  // 20 shows the island at 32 although the other window is still full screen.
  const std::vector<Case> cases = {
      {"full screen from the start", {{1, full_on}}, {{16, "hide"}, {16, "appbar"}}, true},
      {"full screen from tick 17", {{17, full_on}}, {{32, "hide"}, {32, "appbar"}}, true},
      {"full screen ends", {{1, full_on}, {40, full_off}},
       {{16, "hide"}, {16, "appbar"}, {48, "show"}, {48, "appbar"}}, false},
      {"hide_in_fullscreen off", {{1, full_on}, {20, hide_setting_off}},
       {{16, "hide"}, {16, "appbar"}, {32, "show"}, {32, "appbar"}}, false},
      {"drawing mode", {{1, full_on}, {20, drawing_on}},
       {{16, "hide"}, {16, "appbar"}, {32, "show"}, {32, "appbar"}}, false},
      {"never full screen", {}, {}, false},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.run_to(64, [&](std::uint64_t tick) {
      auto change = c.changes.find(tick);
      if (change == c.changes.end()) return;
      switch (change->second) {
        case full_on: rig.world.full = true; break;
        case full_off: rig.world.full = false; break;
        case hide_setting_off: rig.change([](Settings& s) { s.hide_in_fullscreen = false; }); break;
        case drawing_on: rig.drawing = true; break;
      }
    });
    EXPECT_EQ(rig.world.log, c.expected) << c.what;
    EXPECT_EQ(rig.geometry.hidden_fullscreen(), c.hidden_at_end) << c.what;
  }

  Rig off;
  off.change([](Settings& s) { s.hide_in_fullscreen = false; });
  off.world.full = true;
  off.run_to(64);
  EXPECT_EQ(off.world.full_screen_asks, 0) << "the desktop is not asked while the rule cannot hide";
  Rig on;
  on.run_to(64);
  // Asked on ticks 16, 32, 48 and 64.
  EXPECT_EQ(on.world.full_screen_asks, 4);
}

TEST(IslandWatcher, FollowsTheCursorAfterItRestedOnAnotherMonitor) {
  Settings follow;
  follow.appearance.follow_cursor = true;
  const ScreenPoint left{100, 100};
  const ScreenPoint right{2000, 100};
  struct Case {
    const char* what;
    std::map<std::uint64_t, ScreenPoint> moves;  // before the tick
    bool typing;
    std::vector<Entry> expected;
  };
  // The follow rule looks on ticks 5, 10, 15 and so on, and the dwell counts from the first look
  // that finds the cursor there, not from its arrival. Arriving at tick 1 or 3 is first seen on
  // tick 5 at 150 ms, so 300 ms are full on tick 15 at 450 ms. Leaving at tick 11 drops the
  // candidate on tick 15, and a return at 21 starts afresh: seen on 25, moved on 35.
  const std::vector<Case> cases = {
      {"rests on the right from tick 1", {{1, right}}, false, {{15, "place 1920"}}},
      {"rests from tick 3: seen on ticks 5, 10 and 15", {{3, right}}, false, {{15, "place 1920"}}},
      {"leaves after 270 ms: seen on ticks 5 and 10 only", {{1, right}, {11, left}}, false, {}},
      {"comes back and rests again", {{1, right}, {11, left}, {21, right}}, false, {{35, "place 1920"}}},
      {"between monitors", {{1, ScreenPoint{9000, 9000}}}, false, {}},
      {"in typing mode", {{1, right}}, true, {}},
  };
  for (const Case& c : cases) {
    Rig rig(follow);
    rig.world.typing = c.typing;
    rig.world.cursor = left;
    // The end at tick 60 matters for the typing case. The foreground is not the island, so typing
    // mode ends on tick 50; the dwell then starts on tick 55 and would be complete on tick 65.
    rig.run_to(60, [&](std::uint64_t tick) {
      if (auto move = c.moves.find(tick); move != c.moves.end()) rig.world.cursor = move->second;
    });
    EXPECT_EQ(rig.places(), c.expected) << c.what;
  }

  // The monitor check keeps the followed monitor while follow_cursor is on;
  // once it is off, the next full-screen tick forgets it and the next check
  // goes back to the primary.
  Rig rig(follow);
  rig.world.cursor = right;
  rig.run_to(300, [&](std::uint64_t tick) {
    // Tick 224 is the next multiple of 16 and forgets the followed monitor; the check on tick 300
    // then finds the primary chosen instead. The checks on ticks 100 and 200 change nothing, as
    // the followed monitor is still the chosen one.
    if (tick == 210) rig.change([](Settings& s) { s.appearance.follow_cursor = false; });
  });
  EXPECT_EQ(rig.places(), (std::vector<Entry>{{15, "place 1920"}, {300, "place 0"}}));
  EXPECT_FALSE(followed_monitor().valid);
}

TEST(IslandWatcher, ChecksTheMonitorEveryHundredTicks) {
  Rig rig;
  // Both changes wait for the next multiple of 100: the new name is applied on tick 200, and the
  // loss of all monitors on tick 300.
  rig.run_to(250, [&](std::uint64_t tick) {
    if (tick == 120) rig.change([](Settings& s) { s.monitor = "right"; });
    if (tick == 220) rig.world.monitors.clear();
  });
  rig.run_to(400, [&](std::uint64_t tick) {
    // The setting still names "right", but just the left monitor has come back, so the choice
    // falls to the primary and the log ends with "place 0".
    if (tick == 320) rig.world.monitors.push_back(Monitor{"left", kLeft, kLeft, 1.0, {}});
  });
  EXPECT_EQ(rig.world.log, (std::vector<Entry>{{200, "place 1920"}, {300, "place nowhere"}, {400, "place 0"}}));
}

TEST(IslandWatcher, EndsTypingModeOnceAfterFiftyTicksWithoutTheKeyboard) {
  struct Case {
    const char* what;
    std::map<std::uint64_t, NativeWindowId> foreground;  // before the tick
    NativeWindowId island;
    std::vector<Entry> expected;
  };
  // Without the keyboard from tick 1, the count reaches 50 on tick 50. One tick back on the island
  // at 30 sets it to 0, so it runs again from 31 and reaches 50 on tick 80. With the island's
  // window unknown (0) there is nothing to compare the foreground with, and the rule does not run.
  const std::vector<Case> cases = {
      {"another window from the start", {{1, kOther}}, kIsland, {{50, "typing ended"}, {51, "no-activate"}}},
      {"the island has the keyboard", {{1, kIsland}}, kIsland, {}},
      {"back on the island for a tick", {{1, kOther}, {30, kIsland}, {31, kOther}}, kIsland,
       {{80, "typing ended"}, {81, "no-activate"}}},
      {"island window unknown", {{1, kOther}}, 0, {}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    World world;
    // Has to be set before start(), which reads the island's window once. Rig starts its watcher
    // while being built, so this test puts the parts together itself.
    world.island = c.island;
    IslandGeometry geometry;
    std::atomic<bool> drawing{false};
    IslandWatcher watcher(world, world, SettingsStore(folder / "settings.json", Settings{}), geometry, drawing,
                          [] { return 0; });
    ASSERT_TRUE(watcher.start());
    world.typing = true;
    world.log.clear();
    for (world.tick = 1; world.tick <= 150; ++world.tick) {
      if (auto f = c.foreground.find(world.tick); f != c.foreground.end()) world.foreground = f->second;
      watcher.tick();
    }
    EXPECT_EQ(world.log, c.expected) << c.what;
  }
}

TEST(IslandWatcher, TypingModeEndedElsewhereMakesTheIslandNonActivatingAgain) {
  Rig rig;
  // Typing is on for tick 2 alone. Tick 3 sees it gone and sets the flag again; ticks 4 to 6 must
  // not repeat that.
  rig.run_to(3, [&](std::uint64_t tick) { rig.world.typing = tick == 2; });
  rig.run_to(6);
  EXPECT_EQ(rig.world.log, (std::vector<Entry>{{3, "no-activate"}}));
}

TEST(IslandWatcher, HoverZoneIsThePillGrownByFourPixelsAndUpToTheWindowTop) {
  const PillRect pill{true, 100, 10, 200, 40};
  const WindowOrigin origin{1, 260, 0};
  struct Case {
    const char* what;
    PillRect pill;
    WindowOrigin origin;
    ScreenPoint pointer;
    bool over;
  };
  // At scale 1 the zone covers x from 100 - 4 + 260 = 356 up to 564 and y from 0 up to 10 + 40 + 4
  // = 54, the upper bounds not included. At scale 1.5 the left bound is 96 * 1.5 + 260 = 404 and
  // the lower one 54 * 1.5 = 81, so y = 79 is over the pill and 81 is not.
  const std::vector<Case> cases = {
      {"inside", pill, origin, {400, 30}, true},
      {"3 px left", pill, origin, {357, 30}, true},
      {"4 px left: the left bound counts", pill, origin, {356, 30}, true},
      {"5 px left", pill, origin, {355, 30}, false},
      {"3 px right", pill, origin, {563, 30}, true},
      {"4 px right", pill, origin, {564, 30}, false},
      {"3 px below", pill, origin, {400, 53}, true},
      {"4 px below", pill, origin, {400, 54}, false},
      {"above the pill at the window's top edge", pill, origin, {400, 0}, true},
      {"above the window", pill, origin, {400, -1}, false},
      {"no pill", PillRect{false, 100, 10, 200, 40}, origin, {400, 30}, false},
      {"scale 1.5: 4 logical px left", pill, {1.5, 260, 0}, {260 + 144, 30}, true},
      {"scale 1.5: 5 logical px left", pill, {1.5, 260, 0}, {260 + 142, 30}, false},
      {"scale 1.5: 3 logical px below", pill, {1.5, 260, 0}, {500, 79}, true},
      {"scale 1.5: 4 logical px below", pill, {1.5, 260, 0}, {500, 81}, false},
      {"unknown scale counts as 1", pill, {0, 260, 0}, {356, 30}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(pointer_over_pill(c.pill, c.origin, c.pointer), c.over) << c.what;
}

TEST(IslandWatcher, OnlyAChangeOfHoverTogglesClicksAndTellsThePage) {
  Rig rig;
  rig.geometry.set_origin(WindowOrigin{1, 260, 0});
  rig.world.cursor = ScreenPoint{400, 30};
  rig.run_to(3);
  EXPECT_TRUE(rig.world.log.empty()) << "no pill yet: the island stays click-through";

  rig.geometry.set_pill(PillRect{true, 100, 10, 200, 40});
  rig.run_to(6, [&](std::uint64_t tick) {
    if (tick == 6) rig.world.cursor = ScreenPoint{400, 300};
  });
  // Both changes come before tick 7. The hover is back at once, while the full-screen rule waits
  // for tick 16; there the hide is followed by the loss of the hover on the same tick, although
  // the pointer has not moved.
  rig.world.full = true;
  rig.world.cursor = ScreenPoint{400, 30};
  rig.run_to(20);
  EXPECT_EQ(rig.world.log, (std::vector<Entry>{{4, "clickable"},
                                               {4, "hover true"},
                                               {6, "click-through"},
                                               {6, "hover false"},
                                               {7, "clickable"},
                                               {7, "hover true"},
                                               {16, "hide"},
                                               {16, "appbar"},
                                               {16, "click-through"},
                                               {16, "hover false"}}));
}

// The waiting between ticks, scripted over a World: a tick moves the World
// on and tells of the changes made before it; a wait is logged and ends with
// the next change made while waiting (with none left the script is done).
struct ScriptedWaiter : ChangeWaiter {
  World& world;
  std::map<std::uint64_t, std::function<void()>> told;    // before the tick
  std::map<std::uint64_t, std::function<void()>> untold;  // before the tick, not told of
  // Run one per wait, from the front.
  std::deque<std::function<void()>> while_waiting;
  bool can_wait = true;
  bool done = false;

  explicit ScriptedWaiter(World& w) : world(w) {}

  bool sleep_tick() override {
    // Sleeping is what moves the time on. An untold change is made without returning true, which
    // shows what the watcher does when it has to find the change itself.
    ++world.tick;
    if (auto change = untold.find(world.tick); change != untold.end()) change->second();
    auto change = told.find(world.tick);
    if (change == told.end()) return false;
    change->second();
    return true;
  }
  bool wait_for_change() override {
    world.note("wait");
    if (!can_wait) return false;
    if (while_waiting.empty()) {
      // Still answers true, so the loop step that asked finishes its tick before run_loop stops.
      done = true;
      return true;
    }
    while_waiting.front()();
    while_waiting.pop_front();
    return true;
  }
};

// The limit on ticks ends runs in which the watcher never waits again and the script is therefore
// never done.
void run_loop(Rig& rig, ScriptedWaiter& waiter, std::uint64_t last_tick) {
  IslandWatchLoop loop(rig.watcher, waiter);
  while (!waiter.done && rig.world.tick < last_tick) loop.step();
}

TEST(IslandWatchLoop, WaitsOnlyAfterAHundredthTickThatEndsAQuietRound) {
  Settings follow;
  follow.appearance.follow_cursor = true;
  const ScreenPoint right{2000, 100};
  struct Case {
    const char* what;
    Settings settings;
    std::function<void(Rig&, ScriptedWaiter&)> script;
    std::vector<Entry> expected;
  };
  // With no change the first wait comes at tick 100. It marks tick 101 as changed, so tick 200 is
  // too early and the next waits are at 300 and 500. A change told before tick 100 marks that
  // tick, and tick 200 is the first to end a full round; the last of the changes up to tick 250
  // leaves 300 too early and 400 free to wait.
  const std::vector<Case> cases = {
      {"nothing changes", {}, [](Rig&, ScriptedWaiter&) {}, {{100, "wait"}, {300, "wait"}, {500, "wait"}}},
      {"a change before tick 100", {},
       [](Rig& rig, ScriptedWaiter& w) { w.told[100] = [&rig] { rig.world.cursor = ScreenPoint{9, 9}; }; },
       {{200, "wait"}, {400, "wait"}, {600, "wait"}}},
      {"changes every 50 ticks up to tick 250", {},
       [](Rig& rig, ScriptedWaiter& w) {
         for (std::uint64_t tick = 50; tick <= 250; tick += 50) {
           w.told[tick] = [&rig, tick] { rig.world.cursor = ScreenPoint{static_cast<std::int32_t>(tick), 9}; };
         }
       },
       {{400, "wait"}, {600, "wait"}, {800, "wait"}}},
      {"a dwell under way at tick 100, not told of", follow,
       [right](Rig& rig, ScriptedWaiter& w) { w.untold[95] = [&rig, right] { rig.world.cursor = right; }; },
       {{105, "place 1920"}, {200, "wait"}, {400, "wait"}, {600, "wait"}}},
      {"a dwell held up by typing mode", follow,
       [right](Rig& rig, ScriptedWaiter& w) {
         // The cursor is first seen on the right on tick 95, so on tick 100 the dwell stands at
         // 150 ms and forbids the wait. In this case typing mode stops the follow rule from
         // completing it, so the half-finished dwell must not keep the watcher awake.
         w.untold[95] = [&rig, right] { rig.world.cursor = right; };
         w.untold[96] = [&rig] {
           rig.world.typing = true;
           rig.world.foreground = kIsland;
         };
       },
       {{100, "wait"}, {300, "wait"}, {500, "wait"}}},
      {"the keyboard lost at tick 80, not told of", {},
       [](Rig& rig, ScriptedWaiter& w) { w.untold[80] = [&rig] { rig.world.typing = true; }; },
       {{129, "typing ended"}, {130, "no-activate"}, {200, "wait"}, {400, "wait"}, {600, "wait"}}},
  };
  for (const Case& c : cases) {
    Rig rig(c.settings);
    rig.world.cursor = ScreenPoint{5, 5};
    ScriptedWaiter waiter(rig.world);
    // Two changes that do nothing, so the run has three waits: two that end with a change and a
    // third that finds none left.
    waiter.while_waiting = {[] {}, [] {}};
    c.script(rig, waiter);
    run_loop(rig, waiter, 2000);
    EXPECT_EQ(rig.world.log, c.expected) << c.what;
  }

  Rig rig;
  ScriptedWaiter waiter(rig.world);
  // The refusal at tick 100 turns waiting off in the loop for good, and the ticks go on to the
  // limit.
  waiter.can_wait = false;
  run_loop(rig, waiter, 1000);
  EXPECT_EQ(rig.world.log, (std::vector<Entry>{{100, "wait"}})) << "a waiter that cannot wait is not asked again";
  EXPECT_EQ(rig.world.tick, 1000u);
}

TEST(IslandWatchLoop, AChangeWhileWaitingIsSeenAtTheNextTickAndTheRulesKeepTheirGrid) {
  Rig rig;
  rig.geometry.set_origin(WindowOrigin{1, 260, 0});
  rig.geometry.set_pill(PillRect{true, 100, 10, 200, 40});
  ScriptedWaiter waiter(rig.world);
  // One change per wait. The hover rule runs on every tick and answers on 101 and 301. The new
  // monitor name, set during the wait at 500, is applied by the check on tick 600, and the full
  // screen that begins during the wait at 700 hides the island on 704, the next multiple of 16.
  // Waiting does not advance the tick count, so the rules stay on their multiples.
  waiter.while_waiting = {
      [&] { rig.world.cursor = ScreenPoint{400, 30}; },
      [&] { rig.world.cursor = ScreenPoint{400, 300}; },
      [&] { rig.change([](Settings& s) { s.monitor = "right"; }); },
      [&] { rig.world.full = true; },
  };
  run_loop(rig, waiter, 2000);
  EXPECT_EQ(rig.world.log, (std::vector<Entry>{{100, "wait"},
                                               {101, "clickable"},
                                               {101, "hover true"},
                                               {300, "wait"},
                                               {301, "click-through"},
                                               {301, "hover false"},
                                               {500, "wait"},
                                               {600, "place 1920"},
                                               {700, "wait"},
                                               {704, "hide"},
                                               {704, "appbar"},
                                               {900, "wait"}}));
}

} // namespace
} // namespace pivra

/*
 * Runs the strip's logic against a fake desktop that logs what is done to windows, strips and
 * guards as lines of text, so that a test can compare whole sequences. Tests that reserve a strip
 * use a real detached thread: Rig sets one up, and its settle waits for a number of log lines and
 * then empties the log. The strip's arithmetic, stale lock files and the guard's arguments are
 * tested on the calling thread.
 */
#include "app/shell/appbar.h"

#include <thread>

#include <gtest/gtest.h>

#include "app/shell/appbar_guard.h"
#include "app/shell/fake_appbar_desktop.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using test::FakeAppbarDesktop;

// A ThreadStarter that drops the name and reports success; the thread cannot be joined, so a test
// has to watch thread_running instead.
Status detached(std::string_view, std::function<void()> body) {
  std::thread(std::move(body)).detach();
  return {};
}

std::unique_ptr<IslandGeometry> placed_on(PlacementMonitor monitor) {
  auto geometry = std::make_unique<IslandGeometry>();
  geometry->set_monitor(monitor);
  return geometry;
}

Settings reserving(IslandSize size = IslandSize::medium) {
  Settings s;
  s.appearance.reserve_space = true;
  s.size = size;
  return s;
}

TEST(Appbar, StripIsTheIslandsBandAlongTheTopOfItsMonitor) {
  const PlacementMonitor primary{true, 1.25, 0, 0, 1920, 1080};
  struct Case {
    const char* what;
    IslandSize size;
    IslandShape shape;
    std::uint32_t top_offset;
    PlacementMonitor monitor;
    std::optional<StripRect> expected;
  };
  // Each expected bottom is the monitor's top plus the rounded height. The notch at 125% gives (0
  // + 38 + 2) * 1.25 = 50, the small pill 6 + 35 + 2 = 43, the large one (0 + 44 + 2) * 2 = 92. On
  // the second monitor the bottom is 200 + 46 = 246 and the right edge 1920 + 2560 = 4480.
  const std::vector<Case> cases = {
      {"medium pill, offset 6, 125%: 57.5 rounds up", IslandSize::medium, IslandShape::pill, 6, primary,
       StripRect{0, 0, 1920, 58}},
      {"notch ignores the offset", IslandSize::medium, IslandShape::notch, 6, primary, StripRect{0, 0, 1920, 50}},
      {"small at 100%", IslandSize::small, IslandShape::pill, 6, {true, 1, 0, 0, 1920, 1080}, StripRect{0, 0, 1920, 43}},
      {"large, no offset, 200%", IslandSize::large, IslandShape::pill, 0, {true, 2, 0, 0, 3840, 2160},
       StripRect{0, 0, 3840, 92}},
      {"unknown scale counts as 1", IslandSize::medium, IslandShape::pill, 6, {true, 0, 0, 0, 1920, 1080},
       StripRect{0, 0, 1920, 46}},
      {"second monitor", IslandSize::medium, IslandShape::pill, 6, {true, 1, 1920, 200, 2560, 1440},
       StripRect{1920, 200, 4480, 246}},
      {"not placed", IslandSize::medium, IslandShape::pill, 6, PlacementMonitor{}, std::nullopt},
  };
  for (const Case& c : cases) {
    Settings s = reserving(c.size);
    s.appearance.shape = c.shape;
    s.top_offset = c.top_offset;
    EXPECT_EQ(wanted_strip(s, *placed_on(c.monitor)), c.expected) << c.what;
  }

  // Default settings leave reserve_space off, which is why the other tests start from reserving().
  Settings off;
  EXPECT_EQ(wanted_strip(off, *placed_on(primary)), std::nullopt) << "reserve_space off";
  auto hidden = placed_on(primary);
  hidden->set_hidden_fullscreen(true);
  EXPECT_EQ(wanted_strip(reserving(), *hidden), std::nullopt) << "hidden over a full-screen window";
}

struct Rig {
  TempFolder folder;
  std::shared_ptr<FakeAppbarDesktop> desktop = std::make_shared<FakeAppbarDesktop>();
  std::shared_ptr<Appbar> appbar;
  std::unique_ptr<IslandGeometry> placed = placed_on({true, 1, 0, 0, 1280, 800});
  IslandGeometry& geometry = *placed;

  explicit Rig(ThreadStarter start = detached) : appbar(std::make_shared<Appbar>(desktop, std::move(start))) {
    // Besides cleaning up, this call sets the path for lock files; without it the tests below
    // would find none.
    appbar->clean_up_stale_lock(lock());
  }
  ~Rig() {
    // The detached thread may still be using the lock file in the folder, so the members must not
    // go before it has ended.
    appbar->quit();
    test::wait_until([&] { return !appbar->thread_running(); });
  }
  std::filesystem::path lock() const { return folder / "appbar.lock"; }
  // Returns the whole log once it has at least `entries` lines. Ask for the exact number a step
  // produces: with fewer, late lines would turn up in the next step's log.
  std::vector<std::string> settle(std::size_t entries) {
    EXPECT_TRUE(test::wait_until([&] { return desktop->log_size() >= entries; }));
    return desktop->take_log();
  }
};

TEST(Appbar, ReservesFollowsReleasesAndReservesAgain) {
  Rig rig;
  rig.appbar->update(reserving(), rig.geometry);
  // The height 46 is the offset 6, the medium strip's 38 and 2, at scale 1.
  EXPECT_EQ(rig.settle(4), (std::vector<std::string>{"create 11", "claim 11", "position 0,0,1280,46", "guard 1 for 11"}));
  EXPECT_EQ(rig.appbar->registered(), 11u);
  // The lock file is written before the claim, so it is there once these four lines are logged.
  EXPECT_EQ(read_test_file(rig.lock()), "11");

  rig.appbar->update(reserving(), rig.geometry);
  // update posts on the calling thread, so the count can be read at once without waiting.
  EXPECT_EQ(rig.desktop->posts.load(), 0) << "an unchanged strip posts nothing";

  rig.appbar->update(reserving(IslandSize::large), rig.geometry);
  // A registered window is just moved, without a new claim or guard. The new height is 6 + 44 + 2
  // = 52.
  EXPECT_EQ(rig.settle(1), (std::vector<std::string>{"position 0,0,1280,52"}));
  EXPECT_EQ(rig.desktop->posts.load(), 1);

  rig.appbar->update(Settings{}, rig.geometry);
  EXPECT_EQ(rig.settle(2), (std::vector<std::string>{"remove 11", "stop guard 1"}));
  // The file is deleted between the two logged steps, so it is gone once the guard's stop has been
  // logged.
  EXPECT_FALSE(std::filesystem::exists(rig.lock()));
  EXPECT_EQ(rig.appbar->registered(), 0u);
  EXPECT_TRUE(rig.appbar->thread_running()) << "the window stays for the next strip";

  rig.appbar->update(reserving(), rig.geometry);
  // No "create" this time: the window and its thread were kept, and just the claim, the position
  // and a new guard are needed.
  EXPECT_EQ(rig.settle(3), (std::vector<std::string>{"claim 11", "position 0,0,1280,46", "guard 2 for 11"}));
  EXPECT_EQ(read_test_file(rig.lock()), "11");

  rig.appbar->quit();
  // quit removes the strip and ends the guard on this thread before it posts the close message, so
  // the window's end comes last. The thread then finds nothing registered and logs no second
  // removal.
  EXPECT_EQ(rig.settle(3), (std::vector<std::string>{"remove 11", "stop guard 2", "destroy 11"}));
  EXPECT_TRUE(test::wait_until([&] { return !rig.appbar->thread_running(); }));
  EXPECT_FALSE(std::filesystem::exists(rig.lock()));

  rig.appbar->update(reserving(IslandSize::small), rig.geometry);
  // The wanted strip is still recorded, but the quit flag keeps a new thread from starting, and
  // the message finds no window.
  EXPECT_FALSE(rig.appbar->thread_running()) << "nothing is reserved after the exit path";
  EXPECT_TRUE(rig.desktop->take_log().empty());
}

TEST(Appbar, HidingForFullScreenGivesTheStripBack) {
  Rig rig;
  rig.appbar->update(reserving(), rig.geometry);
  rig.settle(4);
  // Changing the geometry does nothing by itself; the strip is given back by the update that
  // follows, though its settings are the same as before.
  rig.geometry.set_hidden_fullscreen(true);
  rig.appbar->update(reserving(), rig.geometry);
  EXPECT_EQ(rig.settle(2), (std::vector<std::string>{"remove 11", "stop guard 1"}));
  rig.geometry.set_hidden_fullscreen(false);
  rig.appbar->update(reserving(), rig.geometry);
  EXPECT_EQ(rig.settle(3), (std::vector<std::string>{"claim 11", "position 0,0,1280,46", "guard 2 for 11"}));
}

TEST(Appbar, ARefusedClaimLeavesNoLockFileAndNoGuard) {
  Rig rig;
  rig.desktop->refuse_claim = true;
  rig.appbar->update(reserving(), rig.geometry);
  // The id is registered before the claim, so a refusal goes through the ordinary release, which
  // logs the removal. Neither a position nor a guard follows.
  EXPECT_EQ(rig.settle(3), (std::vector<std::string>{"create 11", "claim 11", "remove 11"}));
  EXPECT_FALSE(std::filesystem::exists(rig.lock()));
  EXPECT_EQ(rig.appbar->registered(), 0u);
}

TEST(Appbar, AThreadThatCouldNotStartIsTriedAgainOnTheNextChange) {
  // Declared before the rig because the starter refers to it, and the rig must be destroyed first.
  int attempts = 0;
  Rig rig([&](std::string_view name, std::function<void()> body) -> Status {
    EXPECT_EQ(name, "pivra-appbar");
    if (++attempts == 1) return Error{"no threads left"};
    return detached(name, std::move(body));
  });
  rig.appbar->update(reserving(), rig.geometry);
  // The starter fails on the calling thread, so the flag has been reset by the time update
  // returns.
  EXPECT_FALSE(rig.appbar->thread_running());
  // A different size is needed here: the failed strip is already recorded, and asking for the same
  // one again would return early.
  rig.appbar->update(reserving(IslandSize::large), rig.geometry);
  EXPECT_EQ(rig.settle(4), (std::vector<std::string>{"create 11", "claim 11", "position 0,0,1280,52", "guard 1 for 11"}));
  EXPECT_EQ(attempts, 2);
}

TEST(Appbar, WithoutAWindowTheThreadEndsAndNothingIsReserved) {
  Rig rig;
  rig.desktop->fail_create = true;
  rig.appbar->update(reserving(), rig.geometry);
  // update sets the flag before it returns, so seeing it false means that the thread has run and
  // ended. It stops before register_window, where the lock file would be written.
  EXPECT_TRUE(test::wait_until([&] { return !rig.appbar->thread_running(); }));
  EXPECT_EQ(rig.appbar->registered(), 0u);
  EXPECT_FALSE(std::filesystem::exists(rig.lock()));
}

TEST(Appbar, AStaleLockFileIsDeletedAndItsGoneWindowsStripRemoved) {
  struct Case {
    const char* what;
    std::optional<std::string> content;  // nothing: a folder stands there
    std::vector<std::string> expected;
    bool deleted;
  };
  const std::vector<Case> cases = {
      {"a window that is gone", "123", {"remove 123"}, true},
      {"white space and a sign", " +123\n", {"remove 123"}, true},
      {"a window that lives", "77", {}, true},
      {"not a number", "garbage", {}, true},
      {"zero", "0", {}, true},
      {"empty", "", {}, true},
      {"unreadable", std::nullopt, {}, false},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    auto desktop = std::make_shared<FakeAppbarDesktop>();
    // 77 is the one window that exists in these cases; the other numbers name windows that are
    // gone.
    desktop->living.insert(77);
    auto appbar = std::make_shared<Appbar>(desktop, detached);
    const std::filesystem::path lock = folder / "appbar.lock";
    if (c.content) {
      write_test_file(lock, *c.content);
    } else {
      // A folder is neither a regular file nor a link, so the clean-up leaves it alone.
      std::filesystem::create_directory(lock);
    }
    appbar->clean_up_stale_lock(lock);
    // The clean-up runs on the calling thread, so its log is complete here without waiting.
    EXPECT_EQ(desktop->take_log(), c.expected) << c.what;
    EXPECT_EQ(!std::filesystem::exists(lock), c.deleted) << c.what;
  }
}

TEST(AppbarGuard, ArgumentsAreReadAsTheyMustBeAndOnlyAGoneWindowLosesItsStrip) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // Stays empty when the arguments are refused, because the guard then ends before it waits.
    std::optional<std::uint32_t> waited;
    std::vector<std::string> expected;
  };
  // The two numbers follow different rules: white space around the window is trimmed, but a space
  // before the process id is an error. The window -42 stands for the unsigned id 2^64 - 42, which
  // is 18446744073709551574.
  const std::vector<Case> cases = {
      {"no arguments", {"--appbar-guard"}, std::nullopt, {}},
      {"only a process id", {"--appbar-guard", "12"}, std::nullopt, {}},
      {"both", {"--appbar-guard", "12", "42"}, 12, {"remove 42"}},
      {"further arguments ignored", {"--appbar-guard", "12", "42", "x", "y"}, 12, {"remove 42"}},
      {"plus before the process id", {"--appbar-guard", "+12", "42"}, 12, {"remove 42"}},
      {"largest process id", {"--appbar-guard", "4294967295", "42"}, 4294967295u, {"remove 42"}},
      {"process id too large", {"--appbar-guard", "4294967296", "42"}, std::nullopt, {}},
      {"space before the process id", {"--appbar-guard", " 12", "42"}, std::nullopt, {}},
      {"hexadecimal process id", {"--appbar-guard", "0x1A", "42"}, std::nullopt, {}},
      {"sign alone", {"--appbar-guard", "+", "42"}, std::nullopt, {}},
      {"window with spaces around", {"--appbar-guard", "12", " 42 "}, 12, {"remove 42"}},
      {"negative window", {"--appbar-guard", "12", "-42"}, 12, {"remove 18446744073709551574"}},
      {"window zero", {"--appbar-guard", "12", "0"}, std::nullopt, {}},
      {"window followed by a letter", {"--appbar-guard", "12", "42a"}, std::nullopt, {}},
      {"window that lives", {"--appbar-guard", "12", "77"}, 12, {}},
  };
  for (const Case& c : cases) {
    FakeAppbarDesktop desktop;
    desktop.living.insert(77);
    std::optional<std::uint32_t> waited;
    // The wait notes the process id and returns at once, as if that process had ended. The result
    // is 0 for refused arguments too.
    EXPECT_EQ(appbar_guard_main(c.args, desktop, [&](std::uint32_t pid) { waited = pid; }), 0) << c.what;
    EXPECT_EQ(waited, c.waited) << c.what;
    EXPECT_EQ(desktop.take_log(), c.expected) << c.what;
  }
}

TEST(AppbarGuard, WindowHandlesAreSigned64BitDecimalsWithoutZero) {
  // The negative side reaches one further than the positive, so 9223372036854775808 is read with a
  // minus and refused without. The no-break space and the em space count as white space. After one
  // sign digits must follow, which rules out "+-5", and "-0" is refused as zero.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775808", INT64_MIN},
      {"-9223372036854775809", std::nullopt},
      {"\u00a0\u2003 5 \t", 5},
      {"-0", std::nullopt},
      {"+-5", std::nullopt},
      {"5 5", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_i64_text(text), expected) << text;
}

} // namespace
} // namespace pivra

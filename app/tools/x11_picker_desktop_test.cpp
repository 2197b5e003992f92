/*
 * Runs the colour picker against a real X server, with xdotool moving the pointer, clicking and
 * typing. X11Pick claims the picking flag, runs the picker on a second thread and collects what it
 * copies. Tests that send input wait for live() first, since earlier clicks would miss the grab,
 * and call finish() before reading the result, which the runner writes.
 */
#include "app/tools/x11_picker_desktop.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/tools/colour_picker.h"
#include "app/tools/tools_test_support.h"
#include "core/testing/desktop_services.h"

namespace pivra::test {
namespace {

const char* test_client() { return PIVRA_TEST_X_CLIENT; }

// A picker run on the test display, on a thread of its own as in the
// application.
struct X11Pick {
  XServer& x = shared_x_server();
  ToolsIsland island;
  PickerShared shared;
  std::mutex copied_lock;
  std::vector<std::string> copied;
  std::thread runner;

  void start(NativeWindowId island_window = 0) {
    // The flag is claimed before the thread starts, so live() cannot mistake a run that has not
    // begun for one that has ended.
    ASSERT_TRUE(island.tools->start_picking());
    runner = std::thread([this, island_window] {
      // The desktop belongs to the runner's thread and dies with it, so after finish() its grabs
      // are gone.
      X11PickerDesktop desktop;
      PickerTools with{island.tools, [this](std::string_view text) {
                         std::lock_guard lock(copied_lock);
                         copied.emplace_back(text);
                         return Status{};
                       }};
      run_colour_picker(shared, desktop, island_window, with);
    });
  }

  // The live card shows once the pointer and Escape are held.
  bool live() {
    // The wait also stops when picking goes off, so a run that ended early fails at once instead
    // of using up the timeout. The last test then tells the two outcomes apart.
    return wait_until([&] {
      std::optional<Activity> card = island.store->get(kColourCardId);
      return (card && card->subtitle == "Click to copy · Esc to cancel") || !island.tools->status().picking;
    }) && island.tools->status().picking;
  }

  void finish() {
    if (runner.joinable()) runner.join();
  }
  // A failed ASSERT leaves the test early, and destroying a thread that is still joinable would
  // end the whole program.
  ~X11Pick() { finish(); }

  void tool(const std::vector<std::string>& argv) { EXPECT_EQ(run_tool(argv, x.env()).exit_code, 0); }
};

// Lines the window's program printed from now on, until it stays quiet.
std::vector<std::string> reported(TestWindow& window) {
  // Quiet means no line for 500 ms.
  std::vector<std::string> lines;
  while (auto line = window.process().read_stdout_line(std::chrono::milliseconds(500))) lines.push_back(*line);
  return lines;
}

TEST(X11ColourPicker, ALeftClickCopiesThePixelAndNeitherPressNorReleaseReachesTheWindow) {
  X11Pick pick;
  TestWindow red(test_client(), pick.x.env(), {"--window", "red", "--background", "0xff0000", "--report-buttons"});
  // The pointer is placed before the run starts, so the live card's first colour is already the
  // window's.
  pick.tool({"xdotool", "mousemove", "--sync", "--window", red.id(), "60", "60"});
  pick.start();
  ASSERT_TRUE(pick.live());
  EXPECT_EQ(pick.island.store->get(kColourCardId)->title, "#FF0000");
  pick.tool({"xdotool", "click", "1"});
  pick.finish();
  EXPECT_EQ(pick.shared.result, PickResult::picked);
  EXPECT_EQ(pick.copied, std::vector<std::string>{"#FF0000"});
  EXPECT_EQ(pick.island.store->get(kColourCardId)->title, "Copied #FF0000");
  EXPECT_FALSE(pick.island.tools->status().picking);

  // With the picker gone the window hears a click: only that one.
  pick.tool({"xdotool", "click", "1"});
  // The program's output has not been read until now, so a press or release leaked from the
  // picking click would show up here as extra lines.
  EXPECT_EQ(reported(red), (std::vector<std::string>{"press 1", "release 1"}));
}

TEST(X11ColourPicker, EscapeOrAClickOnTheIslandCancels) {
  {
    X11Pick pick;
    pick.start();
    ASSERT_TRUE(pick.live());
    pick.tool({"xdotool", "key", "Escape"});
    pick.finish();
    EXPECT_EQ(pick.shared.result, PickResult::cancelled);
    EXPECT_TRUE(pick.copied.empty());
    EXPECT_FALSE(pick.island.store->get(kColourCardId));
  }
  {
    X11Pick pick;
    TestWindow island(test_client(), pick.x.env(), {"--window", "island", "--report-buttons"});
    pick.tool({"xdotool", "mousemove", "--sync", "--window", island.id(), "30", "30"});
    // The window's own id is passed as the island's, which turns a left click on it into a cancel
    // instead of a pick.
    pick.start(std::stoull(island.id()));
    ASSERT_TRUE(pick.live());
    pick.tool({"xdotool", "click", "1"});
    pick.finish();
    EXPECT_EQ(pick.shared.result, PickResult::cancelled);
    EXPECT_TRUE(pick.copied.empty());
    EXPECT_FALSE(pick.island.store->get(kColourCardId));
  }
}

// A second pick_colour while nothing moves on the display: the run ends on
// the cancel alone, not at its 30 s limit.
TEST(X11ColourPicker, ASecondPickEndsTheRunWithoutAnyInput) {
  X11Pick pick;
  pick.start();
  ASSERT_TRUE(pick.live());
  pick.shared.cancel();
  // Ten seconds is well below the run's limit, so a run that merely timed out would fail here.
  EXPECT_TRUE(wait_until([&] { return !pick.island.tools->status().picking; }, std::chrono::seconds(10)));
  pick.finish();
  EXPECT_EQ(pick.shared.result, PickResult::cancelled);
  EXPECT_TRUE(pick.copied.empty());
  EXPECT_FALSE(pick.island.store->get(kColourCardId));
}

TEST(X11ColourPicker, AGrabHeldByAnotherProgramOrNoDisplayEndsTheRunAtOnce) {
  {
    X11Pick pick;
    ChildProcess holder(test_client(), {"--grab-pointer"}, pick.x.env());
    // Waiting for this line makes sure the other program holds the pointer before the picker asks
    // for it.
    ASSERT_EQ(holder.read_stdout_line(), "grabbed");
    pick.start();
    pick.finish();
    EXPECT_EQ(pick.shared.result, PickResult::cancelled);
    EXPECT_FALSE(pick.island.store->get(kColourCardId));
    EXPECT_FALSE(pick.island.tools->status().picking);
  }
  // This display number is meant to have no server behind it, so the constructor gets no
  // connection and each call must return empty-handed without waiting.
  apply_env({{"DISPLAY", ":1999"}});
  X11PickerDesktop no_display;
  EXPECT_FALSE(no_display.take_input());
  EXPECT_FALSE(no_display.pixel_at({0, 0}));
  EXPECT_FALSE(no_display.next_event(std::chrono::steady_clock::now(), -1));
  shared_x_server();  // puts the test display back
}

} // namespace
} // namespace pivra::test

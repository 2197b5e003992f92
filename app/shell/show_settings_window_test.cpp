/*
 * Runs the show and close paths of the settings window on the in-memory shell and compares the
 * exact list of window operations. Each case starts from a fresh fake, so operations from one
 * cannot leak into the next.
 */
#include "app/shell/show_settings_window.h"

#include <gtest/gtest.h>

#include "app/shell/shell_test_support.h"
#include "app/shell/window_events.h"

namespace pivra {
namespace {

using Op = test::FakeShell::Op;

TEST(ShowSettingsWindow, RestoresShowsAndFocusesInOrder) {
  struct Case {
    const char* name;
    bool minimized;
    bool maximized;
    bool maximizes_when_shown;
    std::vector<WindowOp> expected;
  };
  // The last two rows differ in one flag: a window that the show itself maximises is brought back
  // and centred, while one maximised beforehand is left so.
  const std::vector<Case> cases = {
      {"hidden", false, false, false, {WindowOp::show, WindowOp::focus}},
      {"minimised", true, false, false, {WindowOp::unminimize, WindowOp::show, WindowOp::focus}},
      {"comes up maximised", false, false, true,
       {WindowOp::show, WindowOp::unmaximize, WindowOp::center, WindowOp::focus}},
      {"was maximised before", false, true, true, {WindowOp::show, WindowOp::focus}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeApp fake;
    test::FakeWindow& window = fake.shell->windows["settings"];
    window.status.minimized = c.minimized;
    window.status.maximized = c.maximized;
    window.maximizes_when_shown = c.maximizes_when_shown;
    // Enters through the second-start callback, with arguments that must make no difference to the
    // result.
    show_single_instance(*fake.app, {"--whatever"}, "/tmp");
    std::vector<Op> expected;
    for (WindowOp op : c.expected) expected.push_back({"settings", op});
    // Compares the whole list, so an extra, missing or misplaced operation fails the case.
    EXPECT_EQ(fake.shell->ops, expected);
  }
}

TEST(ShowSettingsWindow, DoesNothingWithoutASettingsWindow) {
  test::FakeApp fake;
  fake.shell->windows.erase("settings");
  show_settings_window(*fake.app);
  // The fake lists operations on missing windows too, so an empty list proves that none was even
  // tried.
  EXPECT_TRUE(fake.shell->ops.empty());
}

} // namespace
} // namespace pivra

namespace pivra {
namespace {

using Op = test::FakeShell::Op;

TEST(WindowEvents, ClosingTheSettingsWindowHidesItAndTheIslandStays) {
  test::FakeApp fake;
  fake.shell->window_op("settings", WindowOp::show);
  // The show was only preparation; clearing it leaves just what the events cause.
  fake.shell->ops.clear();

  WindowEvent settings_close{WindowEvent::Kind::close_requested, "settings"};
  on_window_event(*fake.app, settings_close);
  EXPECT_TRUE(settings_close.prevent_close);
  EXPECT_FALSE(fake.shell->window_status("settings").visible);

  WindowEvent island_close{WindowEvent::Kind::close_requested, "island"};
  WindowEvent settings_blur{WindowEvent::Kind::focus_changed, "settings", false};
  on_window_event(*fake.app, island_close);
  on_window_event(*fake.app, settings_blur);
  EXPECT_TRUE(island_close.prevent_close);
  // A single hide in all: the island's close was prevented without hiding it, and the settings
  // window losing focus did nothing.
  EXPECT_EQ(fake.shell->ops, (std::vector<Op>{{"settings", WindowOp::hide}}));
}

} // namespace
} // namespace pivra

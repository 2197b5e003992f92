/*
 * Runs the probe against a real X server and against a display that cannot be reached. The first
 * test writes the active-window property on the root itself and compares the probe's answers for
 * each kind of window, then moves the pointer and looks up monitors. The second checks the answers
 * given without a connection.
 */
#include "app/platform/x11_desktop_probe.h"

#include <thread>

#include <gtest/gtest.h>

#include "app/platform/x11_test_support.h"
#include "app/platform/xcb_connection.h"

#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

// Without a window manager the test itself says which window is active, so
// every kind of window can be put in front.
TEST(X11DesktopProbe, OnlyAnActiveFullScreenWindowThatIsNotTheDesktopCounts) {
  // Has to exist before the probe is asked anything: it points the process at the private server,
  // and the probe finds its connection through DISPLAY.
  BareXDesktop bare;
  test::XServer& display = bare.display;
  XcbConnection& x = *bare.x;
  xcb_ewmh_connection_t* ewmh = x.ewmh();
  const auto set_atoms = [&](xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                             const std::vector<xcb_atom_t>& values) { bare.set_atoms(window, property, type, values); };
  const auto make_window = [&](std::vector<xcb_atom_t> types, std::vector<xcb_atom_t> states) {
    return bare.make_window(types, states);
  };
  const xcb_window_t full = make_window({ewmh->_NET_WM_WINDOW_TYPE_NORMAL}, {ewmh->_NET_WM_STATE_FULLSCREEN});
  const xcb_window_t plain = make_window({}, {ewmh->_NET_WM_STATE_ABOVE});
  const xcb_window_t desktop = make_window({ewmh->_NET_WM_WINDOW_TYPE_DESKTOP}, {ewmh->_NET_WM_STATE_FULLSCREEN});
  // Given the full-screen state before it is destroyed, so the negative answer expected later
  // comes from the window being gone and not from a missing state.
  const xcb_window_t gone = make_window({}, {ewmh->_NET_WM_STATE_FULLSCREEN});
  ASSERT_FALSE(request_error(x, xcb_destroy_window_checked(x.get(), gone)));
  EXPECT_TRUE(window_exists(x, full));
  EXPECT_FALSE(window_exists(x, gone));

  X11DesktopProbe probe;
  struct Case {
    const char* what;
    std::optional<xcb_window_t> active;
    bool full_screen;
  };
  const std::vector<Case> cases = {
      {"no active window", std::nullopt, false},
      {"full screen", full, true},
      {"not full screen", plain, false},
      {"the desktop, even in the full-screen state", desktop, false},
      {"a window that is gone", gone, false},
  };
  for (const Case& c : cases) {
    if (c.active) {
      set_atoms(x.root(), ewmh->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, {*c.active});
    } else {
      EXPECT_FALSE(request_error(x, xcb_delete_property_checked(x.get(), x.root(), ewmh->_NET_ACTIVE_WINDOW)));
    }
    // The id is read from the root's property alone, so even the destroyed window is still
    // reported as the foreground one; only the full-screen answer changes.
    EXPECT_EQ(probe.foreground_window(), c.active.value_or(0)) << c.what;
    EXPECT_EQ(probe.foreground_is_full_screen(), c.full_screen) << c.what;
  }

  test::run_tool({"xdotool", "mousemove", "40", "30"}, display.env());
  EXPECT_TRUE(test::wait_until([&] { return probe.cursor_position() == ScreenPoint{40, 30}; }));
  EXPECT_EQ(probe.monitor_at(ScreenPoint{40, 30}), (ScreenRect{0, 0, 1280, 800}));
  // The right edge is exclusive: the screen is 1280 wide, so its columns run from 0 to 1279 and x
  // = 1280 lies outside.
  EXPECT_EQ(probe.monitor_at(ScreenPoint{1280, 30}), std::nullopt);
}

TEST(X11DesktopProbe, WithoutADisplayEveryAnswerIsNegative) {
  // Connections are cached per thread, so a new thread starts without one and leaves the main
  // thread's cached connection alone.
  std::thread([] {
    test::apply_env({{"DISPLAY", ":987654"}});
    X11DesktopProbe probe;
    EXPECT_EQ(probe.foreground_window(), 0u);
    EXPECT_FALSE(probe.foreground_is_full_screen());
    EXPECT_EQ(probe.cursor_position(), std::nullopt);
    EXPECT_EQ(probe.monitor_at(ScreenPoint{1, 1}), std::nullopt);
  }).join();
}

} // namespace
} // namespace pivra

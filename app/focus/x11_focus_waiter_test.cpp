/*
 * Checks which events end a wait and which leave it running until its timeout. The test changes
 * properties over one connection while the waiter listens on its own. The order of steps matters:
 * each wait empties the event queue and may change what the waiter follows or hears, so the next
 * expectation builds on it.
 */
#include "app/focus/x11_focus_waiter.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/platform/x11_test_support.h"

namespace pivra {
namespace {

// A wait that must not end is given a short time: a busy machine can only
// make it pass, never fail. One that must end is given a long time.
constexpr std::uint64_t kQuietMs = 300;
// Reached only when a wait fails to wake, so a passing run does not spend it.
constexpr std::uint64_t kLongMs = 60'000;

// Without a window manager the test itself says which window is active.
TEST(X11FocusWaiter, WakesForTheActiveWindowItsProcessAndItsNameWhenAsked) {
  BareXDesktop bare;
  XcbConnection& x = *bare.x;
  xcb_ewmh_connection_t* ewmh = x.ewmh();
  const xcb_window_t first = bare.make_window();
  const xcb_window_t second = bare.make_window();
  const xcb_atom_t other = x.intern_atoms({"PIVRA_TEST_OTHER"}).at(0);
  const auto activate = [&](xcb_window_t window) {
    bare.set_atoms(x.root(), ewmh->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, {window});
  };
  const auto name = [&](xcb_window_t window, xcb_atom_t property, const std::string& text) {
    // The checked request waits for the server's answer, so the change has been made before the
    // next wait starts.
    EXPECT_FALSE(request_error(x, xcb_change_property_checked(x.get(), XCB_PROP_MODE_REPLACE, window, property,
                                                              ewmh->UTF8_STRING, 8,
                                                              static_cast<std::uint32_t>(text.size()), text.data())));
  };

  std::unique_ptr<X11FocusWaiter> waiter = X11FocusWaiter::open();
  ASSERT_TRUE(waiter);
  EXPECT_FALSE(waiter->wait(kQuietMs, {.names = true})) << "nothing changed";

  activate(first);
  // This wait also makes the waiter follow the first window; before it, that window's process id
  // would go unnoticed.
  EXPECT_TRUE(waiter->wait(kLongMs, {})) << "a window became active";
  bare.set_atoms(first, ewmh->_NET_WM_PID, XCB_ATOM_CARDINAL, {4242});
  EXPECT_TRUE(waiter->wait(kLongMs, {})) << "the active window's process became known";

  name(first, ewmh->_NET_WM_NAME, "Cats - YouTube");
  name(first, XCB_ATOM_WM_NAME, "Cats - YouTube");
  // Both name changes are read and dropped here, so they cannot end the later waits that do ask
  // for names.
  EXPECT_FALSE(waiter->wait(kQuietMs, {})) << "names were not asked for";
  name(first, ewmh->_NET_WM_NAME, "Dogs - YouTube");
  EXPECT_TRUE(waiter->wait(kLongMs, {.names = true}));
  name(first, XCB_ATOM_WM_NAME, "Dogs - YouTube");
  EXPECT_TRUE(waiter->wait(kLongMs, {.names = true})) << "the old name property";

  bare.set_atoms(x.root(), other, XCB_ATOM_ATOM, {other});
  bare.set_atoms(first, other, XCB_ATOM_ATOM, {other});
  name(second, ewmh->_NET_WM_NAME, "Birds - YouTube");
  // One quiet wait covers three changes: an unrelated property on the root, the same on the active
  // window, and a name on a window that is not active.
  EXPECT_FALSE(waiter->wait(kQuietMs, {.names = true})) << "other properties, and windows not in front";

  // The window that was active is no longer listened to.
  activate(second);
  EXPECT_TRUE(waiter->wait(kLongMs, {.names = true}));
  name(first, ewmh->_NET_WM_NAME, "Fish - YouTube");
  EXPECT_FALSE(waiter->wait(kQuietMs, {.names = true}));
  name(second, ewmh->_NET_WM_NAME, "Fish - YouTube");
  EXPECT_TRUE(waiter->wait(kLongMs, {.names = true}));
  // Losing the active window is a change of the root property too, and counts like any other.
  activate(XCB_WINDOW_NONE);
  EXPECT_TRUE(waiter->wait(kLongMs, {.names = true})) << "no window active";
}

// Keyboard and mouse are heard only by a wait that asks for them.
TEST(X11FocusWaiter, TheUsersInputEndsAWaitThatAsksForIt) {
  BareXDesktop bare;
  std::unique_ptr<X11FocusWaiter> waiter = X11FocusWaiter::open();
  ASSERT_TRUE(waiter);
  const auto move = [&] {
    ASSERT_EQ(test::run_tool({"xdotool", "mousemove_relative", "5", "5"}, bare.display.env()).exit_code, 0);
  };
  move();
  EXPECT_FALSE(waiter->wait(kQuietMs, {.names = true})) << "not asked for";
  // Raw input is selected when this wait begins, so the earlier movement never reached the waiter.
  EXPECT_FALSE(waiter->wait(kQuietMs, {.input = true})) << "input before the wait";
  // The selection outlives the wait that made it, so this movement is queued and ends the next
  // wait at once.
  move();
  EXPECT_TRUE(waiter->wait(kLongMs, {.input = true}));
  ASSERT_EQ(test::run_tool({"xdotool", "key", "shift"}, bare.display.env()).exit_code, 0);
  EXPECT_TRUE(waiter->wait(kLongMs, {.input = true})) << "a key";
  move();
  // The movement came while input was still selected. This wait ends the selection and drops what
  // is already queued.
  EXPECT_FALSE(waiter->wait(kQuietMs, {})) << "no longer heard";
}

TEST(X11FocusWaiter, TheBellEndsAWaitFromAnotherThread) {
  BareXDesktop bare;
  std::unique_ptr<X11FocusWaiter> waiter = X11FocusWaiter::open();
  ASSERT_TRUE(waiter);
  waiter->ring();
  EXPECT_TRUE(waiter->wait(kLongMs, {})) << "a ring before the wait";
  // With a timeout of 0 the wait looks once, which shows that a ring ends one wait and is not kept
  // for another.
  EXPECT_FALSE(waiter->wait(0, {})) << "taken by the wait it ended";
  // The ring may come before or during the wait; either order has to end it.
  std::thread ringing([&] { waiter->ring(); });
  EXPECT_TRUE(waiter->wait(kLongMs, {}));
  ringing.join();
}

TEST(X11FocusWaiter, NoneWithoutADisplay) { EXPECT_FALSE(X11FocusWaiter::open(":987654")); }

} // namespace
} // namespace pivra

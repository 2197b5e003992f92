/*
 * Drives the keyboard source against a real X server and checks that a change made from outside
 * comes back as an event and then as a new reading. Changes are made with setxkbmap, xdotool or a
 * second connection; after_events then waits for the event and reads until the expected state
 * shows. The server is shared with other tests, so the lock keys are pressed a second time and the
 * test ends on group 0 of a "us" layout. A second test covers a display that cannot be opened.
 */
#include "app/providers/keyboard/xkb_keyboard.h"

// The XKB header names a field `explicit`, which C++ reserves.
#define explicit explicit_field
#include <xcb/xkb.h>
#undef explicit

#include <gtest/gtest.h>

#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

using test::run_tool;
using test::wait_until;

// Locks the keyboard's group as a layout-switch key would.
void lock_group(const std::string& display, std::uint8_t group) {
  // A connection of its own, so that the keyboard under test sees the change as one made by
  // another client.
  auto x = XcbConnection::open(display);
  ASSERT_TRUE(x);
  xcb_connection_t* c = (*x)->get();
  // XKB wants this handshake on every connection before its other requests.
  XcbReply<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
  ASSERT_TRUE(use && use->supported);
  // The 1 says that the group is to be locked; the zero masks leave modifier locks and latches
  // alone.
  ASSERT_FALSE(request_error(**x, xcb_xkb_latch_lock_state_checked(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0)));
}

// The reading once the events of a change have arrived and `settled` holds.
template <typename Settled>
std::optional<KeyboardState> after_events(XkbKeyboard& keyboard, Settled settled) {
  // Waited for on its own first: a reading that is already right must not hide a missing event.
  EXPECT_TRUE(wait_until([&] { return keyboard.take_events(); })) << "no event";
  std::optional<KeyboardState> reading;
  // One change can arrive as several events, so an early reading may show it half done. If the
  // wait runs out, the last reading is returned, settled or not.
  wait_until([&] {
    keyboard.take_events();
    reading = keyboard.read();
    return reading && settled(*reading);
  });
  return reading;
}

TEST(XkbKeyboard, FollowsTheLockKeysAndTheLayoutOfTheDisplay) {
  const test::XServer& x = test::shared_x_server();
  ASSERT_EQ(run_tool({"setxkbmap", "-layout", "us"}, x.env()).exit_code, 0);
  XkbKeyboard keyboard(x.display());
  std::optional<KeyboardState> start = keyboard.read();
  ASSERT_TRUE(start);
  EXPECT_EQ(start->layout, "us");
  EXPECT_EQ(start->layout_name, "English (US)");
  EXPECT_GE(keyboard.event_fd(), 0);
  // Takes what is already queued, so that the next wait is about the key press.
  keyboard.take_events();

  run_tool({"xdotool", "key", "Caps_Lock"}, x.env());
  // Compared with the start, as the shared server may have the lock on or off.
  auto caps = after_events(keyboard, [&](const KeyboardState& s) { return s.caps != start->caps; });
  ASSERT_TRUE(caps);
  EXPECT_NE(caps->caps, start->caps);
  run_tool({"xdotool", "key", "Caps_Lock"}, x.env());
  EXPECT_TRUE(after_events(keyboard, [&](const KeyboardState& s) { return s.caps == start->caps; }));

  run_tool({"xdotool", "key", "Num_Lock"}, x.env());
  auto num = after_events(keyboard, [&](const KeyboardState& s) { return s.num != start->num; });
  ASSERT_TRUE(num);
  run_tool({"xdotool", "key", "Num_Lock"}, x.env());
  EXPECT_TRUE(after_events(keyboard, [&](const KeyboardState& s) { return s.num == start->num; }));

  // A new keymap with another layout, loaded in place.
  ASSERT_EQ(run_tool({"setxkbmap", "-layout", "de"}, x.env()).exit_code, 0);
  auto german = after_events(keyboard, [](const KeyboardState& s) { return s.layout == "de"; });
  ASSERT_TRUE(german);
  EXPECT_EQ(german->layout_name, "German");

  // Two groups: the second one locked.
  ASSERT_EQ(run_tool({"setxkbmap", "-layout", "us,fr"}, x.env()).exit_code, 0);
  // The new keymap must be in effect, and its first events taken, before a group is locked in it.
  after_events(keyboard, [](const KeyboardState& s) { return s.layout == "us"; });
  // Groups count from 0: in "us,fr" group 1 is "fr".
  lock_group(x.display(), 1);
  auto french = after_events(keyboard, [](const KeyboardState& s) { return s.layout == "fr"; });
  ASSERT_TRUE(french);
  EXPECT_EQ(french->layout_name, "French");

  lock_group(x.display(), 0);
  run_tool({"setxkbmap", "-layout", "us"}, x.env());
}

TEST(XkbKeyboard, WithoutADisplayThereIsNoReadingAndNothingToWaitOn) {
  XkbKeyboard keyboard(":9999");
  EXPECT_EQ(keyboard.read(), std::nullopt);
  EXPECT_EQ(keyboard.event_fd(), -1);
  EXPECT_FALSE(keyboard.take_events());
  // The next attempt waits for the pause.
  EXPECT_EQ(keyboard.read(), std::nullopt);
}

} // namespace
} // namespace pivra

#include "app/hotkey/xcb_key_grabber.h"

#include <poll.h>

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "app/hotkey/hotkey_keysym.h"
#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

using test::ChildProcess;

class KeyGrabOnTestDisplay : public testing::Test {
 protected:
  void SetUp() override {
    display_ = &test::shared_x_server();
    Result<std::unique_ptr<KeyGrabber>> opened = XcbKeyGrabber::open();
    ASSERT_TRUE(opened) << opened.error().message;
    grabber_.reset(static_cast<XcbKeyGrabber*>(opened->release()));
  }

  static Hotkey hotkey(const char* text) { return *parse_hotkey(text); }

  void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(test::run_tool(argv, display_->env()).exit_code, 0);
  }

  // Takes presses as they arrive until `done` holds for the running total.
  bool presses_until(const std::function<bool(int)>& done) {
    return test::wait_until([&] {
      pollfd fd{grabber_->event_descriptor(), POLLIN, 0};
      if (::poll(&fd, 1, 0) > 0) presses_ += grabber_->take_presses();
      return done(presses_);
    });
  }

  // Another program holding (or trying to hold) `keysym` with `modifiers`.
  std::unique_ptr<ChildProcess> other_program_grabs(std::uint32_t keysym, std::uint16_t modifiers,
                                                    const std::string& expected) {
    auto other = std::make_unique<ChildProcess>(
        PIVRA_TEST_X_CLIENT, std::vector<std::string>{"--grab", std::to_string(keysym), std::to_string(modifiers)},
        display_->env());
    EXPECT_EQ(other->read_stdout_line(), expected);
    return other;
  }

  test::XServer* display_ = nullptr;
  std::unique_ptr<XcbKeyGrabber> grabber_;
  int presses_ = 0;
};

TEST_F(KeyGrabOnTestDisplay, APressTogglesOnceAlsoWithLocksOnAndWhenHeld) {
  ASSERT_TRUE(grabber_->grab(hotkey("Ctrl+Alt+N")));
  xdotool({"key", "ctrl+alt+n"});
  ASSERT_TRUE(presses_until([](int n) { return n >= 1; }));

  // Num Lock and Caps Lock are modifiers to X; the shortcut works with them on.
  xdotool({"key", "Num_Lock", "Caps_Lock"});
  xdotool({"key", "ctrl+alt+n"});
  ASSERT_TRUE(presses_until([](int n) { return n >= 2; }));
  xdotool({"key", "Num_Lock", "Caps_Lock"});

  // Held for a second, well past the keyboard's repeat delay: one press,
  // counted when the key is finally released.
  xdotool({"keydown", "ctrl+alt+n"});
  ASSERT_TRUE(presses_until([&](int) { return grabber_->holding(); }));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  xdotool({"keyup", "ctrl+alt+n"});
  ASSERT_TRUE(presses_until([&](int) { return !grabber_->holding(); }));
  EXPECT_EQ(presses_, 3);

  // Other combinations of the same key are not ours.
  xdotool({"key", "ctrl+n", "ctrl+alt+shift+n"});
  xdotool({"key", "ctrl+alt+n"});
  ASSERT_TRUE(presses_until([](int n) { return n >= 4; }));
  EXPECT_EQ(presses_, 4);
}

TEST_F(KeyGrabOnTestDisplay, ACombinationHeldElsewhereIsRefusedAndOursIsFreedOnRelease) {
  const std::uint16_t ctrl_alt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
  {
    auto other = other_program_grabs(XK_j, ctrl_alt, "grabbed");
    EXPECT_FALSE(grabber_->grab(hotkey("Ctrl+Alt+J")));
    EXPECT_TRUE(grabber_->grab(hotkey("Ctrl+Alt+Shift+J"))) << "a free combination of the same key";
    other->close_stdin();
    other->finish();
  }
  EXPECT_TRUE(grabber_->grab(hotkey("Ctrl+Alt+J"))) << "free once the other program is gone";
  other_program_grabs(XK_j, ctrl_alt, "grab failed 10");
  grabber_->release();
  other_program_grabs(XK_j, ctrl_alt, "grabbed");

  // The window manager's own shortcut.
  EXPECT_FALSE(grabber_->grab(hotkey("Ctrl+Alt+Left")));
}

TEST_F(KeyGrabOnTestDisplay, AKeyTheKeyboardLacksCannotBeHeld) {
  // Take the grave accent off the keyboard, as some layouts have it only as
  // a dead key.
  Result<std::unique_ptr<XcbConnection>> x = XcbConnection::open();
  ASSERT_TRUE(x);
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc((*x)->get());
  XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, XK_grave));
  ASSERT_TRUE(codes && codes.get()[0] != XCB_NO_SYMBOL);
  const xcb_keysym_t nothing[2] = {XK_dead_grave, XK_dead_tilde};
  ASSERT_FALSE(request_error(**x, xcb_change_keyboard_mapping_checked((*x)->get(), 1, codes.get()[0], 2, nothing)));
  xcb_key_symbols_free(symbols);

  // The grabber hears of the new map with its next events.
  ASSERT_TRUE(test::wait_until([&] {
    grabber_->take_presses();
    return !grabber_->grab(hotkey("Ctrl+Alt+`"));
  }));
  EXPECT_TRUE(grabber_->grab(hotkey("Ctrl+Alt+;")));
}

} // namespace
} // namespace pivra

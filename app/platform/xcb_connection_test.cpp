/*
 * Runs XcbConnection against displays that do not exist and against a test server, with helper
 * processes acting as other X clients. A helper prints a line once its window or grab is in place,
 * and the test reads that line before it sends its own requests, so nothing races with the
 * helper's start. The checks then tell the error of one request from the loss of the connection.
 * DISPLAY is process-wide state that the tests change, while thread_xcb_connection keeps its
 * connection per thread, which is why it is called on fresh threads.
 */
#include "app/platform/xcb_connection.h"

#include <thread>

#include <gtest/gtest.h>
#include <xcb/xcb_keysyms.h>

#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

using test::ChildProcess;

TEST(XcbConnection, WithoutAServerOpeningFailsWithAReason) {
  struct Case {
    std::optional<std::string> env_display;
    std::string display;
    std::string message_part;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "", "DISPLAY is not set"},
      {":4711", "", ":4711"},
      {std::nullopt, ":4712", ":4712"},
  };
  for (const Case& c : cases) {
    // The variable has to be set before open, which reads it when display is empty. The third case
    // unsets it and passes :4712, so the name in that message can only come from the argument.
    test::apply_env({{"DISPLAY", c.env_display}});
    Result<std::unique_ptr<XcbConnection>> opened = XcbConnection::open(c.display);
    ASSERT_FALSE(opened) << c.message_part;
    EXPECT_NE(opened.error().message.find(c.message_part), std::string::npos) << opened.error().message;
    // A new thread has no connection kept from an earlier case, so this call really tries to open
    // one.
    std::thread([] { EXPECT_EQ(thread_xcb_connection(), nullptr); }).join();
  }
}

class XcbOnTestDisplay : public testing::Test {
 protected:
  void SetUp() override { display_ = &test::shared_x_server(); }

  // Connects to whatever DISPLAY names. A failure is recorded here and returned as null, so the
  // caller has to stop on it with ASSERT_TRUE.
  static std::unique_ptr<XcbConnection> connect() {
    Result<std::unique_ptr<XcbConnection>> opened = XcbConnection::open();
    EXPECT_TRUE(opened) << opened.error().message;
    return opened ? std::move(*opened) : nullptr;
  }

  static inline test::XServer* display_ = nullptr;
};

// Another program's window: its properties arrive in one batch of requests,
// and once the program is gone the same requests answer BadWindow.
TEST_F(XcbOnTestDisplay, PropertiesOfAnotherProgramsWindowAndOfAVanishedOne) {
  ChildProcess client(PIVRA_TEST_X_CLIENT, {"--window", "Caf\xc3\xa9 \xe2\x80\x94 notes"}, display_->env());
  std::optional<std::string> ready = client.read_stdout_line();
  ASSERT_TRUE(ready && ready->rfind("window ", 0) == 0) << ready.value_or("(nothing)");
  const auto window = static_cast<xcb_window_t>(std::stoul(ready->substr(7)));

  std::unique_ptr<XcbConnection> x = connect();
  ASSERT_TRUE(x);
  // All four requests go out before the first reply is taken. The limits are in bytes: 4 holds the
  // one 32-bit item of the pid, but cuts the title after C, a, f and the first half of the
  // two-byte é, which property_text turns into U+FFFD.
  const PendingProperty pid = ask_property(*x, window, x->ewmh()->_NET_WM_PID, 4);
  const PendingProperty title = ask_property(*x, window, x->ewmh()->_NET_WM_NAME, 4096);
  const PendingProperty cut = ask_property(*x, window, x->ewmh()->_NET_WM_NAME, 4);
  const PendingProperty missing = ask_property(*x, window, x->ewmh()->_NET_WM_ICON_NAME, 64);

  auto pid_answer = take_property(*x, pid);
  ASSERT_TRUE(pid_answer && *pid_answer);
  EXPECT_EQ((*pid_answer)->items(), std::vector<std::uint32_t>{static_cast<std::uint32_t>(client.pid())});
  auto title_answer = take_property(*x, title);
  ASSERT_TRUE(title_answer && *title_answer);
  EXPECT_EQ(property_text(**title_answer), "Caf\xc3\xa9 \xe2\x80\x94 notes");
  auto cut_answer = take_property(*x, cut);
  ASSERT_TRUE(cut_answer && *cut_answer);
  EXPECT_EQ((*cut_answer)->bytes, "Caf\xc3");
  EXPECT_EQ(property_text(**cut_answer), "Caf\xef\xbf\xbd");
  auto missing_answer = take_property(*x, missing);
  // The request itself succeeded; it is the optional inside that is empty, because the window
  // lacks this property.
  ASSERT_TRUE(missing_answer);
  EXPECT_FALSE(*missing_answer);

  client.close_stdin();
  client.finish();
  // The client has to be finished first, since its window goes when its X connection closes; asked
  // earlier, the pid could still be answered.
  auto gone = take_property(*x, ask_property(*x, window, x->ewmh()->_NET_WM_PID, 4));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code, XCB_WINDOW);
  EXPECT_FALSE(x->broken()) << "an error of one request leaves the connection usable";
}

TEST_F(XcbOnTestDisplay, ACheckedRequestGetsItsOwnErrorAndTheThreadConnectionFollowsDisplay) {
  const std::string keysym = std::to_string(0x6a);  // j
  const std::string modifiers = std::to_string(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
  ChildProcess holder(PIVRA_TEST_X_CLIENT, {"--grab", keysym, modifiers}, display_->env());
  ASSERT_EQ(holder.read_stdout_line(), "grabbed");

  std::unique_ptr<XcbConnection> x = connect();
  ASSERT_TRUE(x);
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(x->get());
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 0x6a);
  ASSERT_TRUE(codes && codes[0] != XCB_NO_SYMBOL);
  const auto grab = [&](std::uint16_t mods) {
    return request_error(*x, xcb_grab_key_checked(x->get(), 1, x->root(), mods, codes[0], XCB_GRAB_MODE_ASYNC,
                                                  XCB_GRAB_MODE_ASYNC));
  };
  // Grabs are held per key and modifier set: the holder's Control+Mod1 is refused, Control+Shift
  // on the same key is not.
  std::optional<XcbError> taken = grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->code, XCB_ACCESS);
  EXPECT_FALSE(grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT)) << "a free combination is granted";
  std::free(codes);
  xcb_key_symbols_free(symbols);

  std::thread([&] {
    XcbConnection* mine = thread_xcb_connection();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(thread_xcb_connection(), mine) << "kept for the thread";
    EXPECT_EQ(mine->display(), display_->display());
    // Without DISPLAY the kept connection no longer counts, although its server still runs, so
    // mine must not be used from here on.
    test::apply_env({{"DISPLAY", std::nullopt}});
    EXPECT_EQ(thread_xcb_connection(), nullptr);
    display_->apply_to_process();
    EXPECT_NE(thread_xcb_connection(), nullptr);
  }).join();
}

} // namespace
} // namespace pivra

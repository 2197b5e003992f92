/*
 * Runs the sampler against a real X server with a client window, and then against a display that
 * cannot be reached. The first test drives the desktop with command line tools and polls for the
 * effect, since the server, window manager and client work in their own time.
 */
#include "app/focus/x11_focus_sampler.h"

#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

using test::run_tool;
using test::wait_until;

std::string window_state(const std::string& window, const test::EnvChanges& env) {
  return run_tool({"xprop", "-id", window, "WM_STATE"}, env).out;
}

// On a private display with a window manager, as the tracker thread sees it.
TEST(X11FocusSampler, ForegroundIdleTimeAndIconify) {
  const test::XServer& display = test::shared_x_server();
  test::TestWindow client(PIVRA_TEST_X_CLIENT, display.env(), {"--window", "Cats - YouTube"});
  const std::string& window = client.id();

  X11FocusSampler sampler;
  std::optional<ForegroundApp> front;
  // The window may not be mapped or active yet, so front is read again until the title fits; the
  // checks below use that last reading.
  ASSERT_TRUE(wait_until([&] {
    front = sampler.foreground();
    return front && front->title == "Cats - YouTube";
  }));
  EXPECT_EQ(front->exe, PIVRA_TEST_X_CLIENT);
  EXPECT_EQ(front->window, std::stoull(window));

  // Idle time grows without input and starts again at the next input.
  ASSERT_EQ(run_tool({"xdotool", "mousemove", "5", "5"}, display.env()).exit_code, 0);
  // Keeps the reading that ended the wait, at least 300 ms. A later, smaller one can only come
  // from a restart of the idle time.
  std::uint64_t grown = 0;
  ASSERT_TRUE(wait_until([&] { return (grown = sampler.idle_ms()) >= 300; }));
  ASSERT_EQ(run_tool({"xdotool", "mousemove", "50", "50"}, display.env()).exit_code, 0);
  EXPECT_TRUE(wait_until([&] { return sampler.idle_ms() < grown; }));

  // Checked beforehand, so that the state found after minimise is known to be its effect.
  EXPECT_EQ(window_state(window, display.env()).find("Iconic"), std::string::npos);
  sampler.minimise(front->window);
  EXPECT_TRUE(wait_until([&] { return window_state(window, display.env()).find("Iconic") != std::string::npos; }))
      << window_state(window, display.env());
  EXPECT_EQ(sampler.display_name(PIVRA_TEST_X_CLIENT), "pivra_test_x_client");
}

TEST(X11FocusSampler, WithoutADisplayNothingIsInFrontAndNobodyIsIdle) {
  // The sampler uses a connection that belongs to the calling thread, so a new thread has none yet
  // and meets the changed DISPLAY.
  std::thread([] {
    const char* saved = std::getenv("DISPLAY");
    // Copied because setenv may invalidate the text that getenv returned.
    const std::string restore = saved ? saved : "";
    ::setenv("DISPLAY", ":4791", 1);  // no server there
    X11FocusSampler sampler;
    EXPECT_FALSE(sampler.foreground());
    EXPECT_EQ(sampler.idle_ms(), 0u);
    // There is no result to check: the call just has to return without a connection.
    sampler.minimise(0x400001);
    if (saved) {
      ::setenv("DISPLAY", restore.c_str(), 1);
    } else {
      ::unsetenv("DISPLAY");
    }
  }).join();
}

} // namespace
} // namespace pivra

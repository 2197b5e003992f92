// The private desktop services answer as the real ones do: tests elsewhere
// rely on each being ready when its constructor returns.

#include "core/testing/desktop_services.h"

#include <gtest/gtest.h>

namespace pivra::test {
namespace {

TEST(DesktopServices, XServerWithWindowManagerTakesClients) {
  XServer display({.width = 800, .height = 600});
  const auto info = run_tool({"xdpyinfo"}, display.env());
  ASSERT_EQ(info.exit_code, 0) << info.err;
  EXPECT_NE(info.out.find("800x600 pixels"), std::string::npos);
  // The four numbers are x, y, width and height; no dock reserves a strut here, so the work area
  // is the whole 800x600 screen.
  const auto area = run_tool({"xprop", "-root", "_NET_WORKAREA"}, display.env());
  EXPECT_NE(area.out.find("0, 0, 800, 600"), std::string::npos) << area.out;
}

TEST(DesktopServices, CompositorOwnsTheSelectionUntilStopped) {
  XServer display({.width = 800, .height = 600});
  Compositor compositor(display);
  EXPECT_TRUE(compositor.composited());
  // stop() returns only once nobody owns the selection, so the next check needs no polling; the
  // destructor's own stop() then finds no process and does nothing.
  compositor.stop();
  EXPECT_FALSE(compositor.composited());
}

// Both servers run together, each under the number its Xvfb reports through -displayfd; leaving
// out openbox saves its start-up wait.
TEST(DesktopServices, TwoDisplaysAtOnceAreApart) {
  XServer first({.window_manager = false});
  XServer second({.window_manager = false});
  EXPECT_NE(first.display(), second.display());
}

TEST(DesktopServices, MessageBusAndMockTemplate) {
  MessageBus bus;
  EXPECT_TRUE(bus.has_owner("org.freedesktop.DBus"));
  // Served as the system bus by default; declared after the bus, so the mock is killed first.
  DbusMock logind(bus, "logind", "org.freedesktop.login1");
  const auto sessions = bus.send({"--dest=org.freedesktop.login1", "/org/freedesktop/login1",
                                  "org.freedesktop.login1.Manager.ListSessions"});
  EXPECT_EQ(sessions.exit_code, 0) << sessions.err << logind.log();
}

TEST(DesktopServices, SoundServerHasNullDevicesAsDefaults) {
  SoundServer sound;
  const auto info = sound.pactl({"info"});
  ASSERT_EQ(info.exit_code, 0) << info.err;
  // The constructor sets both defaults through pactl once the server answers, so they must already
  // show here.
  EXPECT_NE(info.out.find("Default Sink: test_sink"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Default Source: test_source"), std::string::npos) << info.out;
}

} // namespace
} // namespace pivra::test

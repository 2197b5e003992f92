// The MPRIS sessions against real players on a private bus: mpv with its
// MPRIS plug-in, and a program that owns a player's name but never answers.

#include "app/providers/media/mpris_sessions.h"

#include <gtest/gtest.h>

#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

// Dispatches the bus's signals until `done` holds (generous limit).
bool dispatch_until(ThreadMainContext& context, ProviderWake& wake, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    context.wait(wake.fd(), std::chrono::steady_clock::now() + 100ms);
    wake.take();
  }
  return true;
}

TEST(MprisSessions, ReadsAndPressesAPlayerAndHearsItGo) {
  test::MessageBus bus;
  test::apply_env(bus.session_env());
  test::MediaPlayer player(bus);
  ThreadMainContext context;
  auto wake = std::make_shared<ProviderWake>();
  MprisSessions sessions(context, wake);

  // The player names itself on the bus before it has read its track.
  std::optional<MediaSessionInfo> info;
  ASSERT_TRUE(dispatch_until(context, *wake, [&] {
    info = sessions.read();
    return info && info->album == "Test Album" && info->playing;
  })) << player.log();
  EXPECT_EQ(info->title, "Test Song");
  EXPECT_EQ(info->artist, "Test Artist");
  EXPECT_EQ(info->album, "Test Album");
  EXPECT_EQ(info->app, "mpv");
  EXPECT_TRUE(info->playing);
  EXPECT_EQ(info->duration_ms, 300000);
  ASSERT_TRUE(info->position_ms);
  EXPECT_LE(*info->position_ms, 300000);
  EXPECT_EQ(sessions.read_cover(), test::MediaPlayer::cover_png());

  std::optional<Status> pressed = sessions.press("play_pause");
  ASSERT_TRUE(pressed);
  EXPECT_TRUE(pressed->ok());
  EXPECT_TRUE(test::wait_until([&] { return player.playback_status() == "Paused"; }));
  // The player's own signal wakes the provider.
  EXPECT_TRUE(dispatch_until(context, *wake, [&] { return !sessions.read().value_or(MediaSessionInfo{}).playing; }));
  EXPECT_TRUE(sessions.press("other")->ok());  // a button the player has no method for sends nothing

  player.quit();
  EXPECT_TRUE(dispatch_until(context, *wake, [&] { return !sessions.read(); }));
  // Once its leaving is heard there is no session to press either.
  EXPECT_TRUE(dispatch_until(context, *wake, [&] { return !sessions.press("next"); }));
}

TEST(MprisSessions, APlayerThatNeverAnswersCostsOnlyItsOwnCard) {
  test::MessageBus bus;
  test::apply_env(bus.session_env());
  TempFolder folder;
  test::ServiceProcess hung({"/usr/bin/python3", "-c",
                             "import dbus, time\n"
                             "bus = dbus.SessionBus()\n"
                             "bus.request_name('org.mpris.MediaPlayer2.hung')\n"
                             "time.sleep(3600)\n"},
                            bus.session_env(), false, folder / "hung.log");
  ASSERT_TRUE(test::wait_until([&] { return bus.has_owner("org.mpris.MediaPlayer2.hung"); })) << hung.log();
  ThreadMainContext context;
  auto wake = std::make_shared<ProviderWake>();
  MprisSessions sessions(context, wake);
  EXPECT_EQ(sessions.read(), std::nullopt);
  std::optional<Status> pressed = sessions.press("play_pause");
  ASSERT_TRUE(pressed);
  EXPECT_FALSE(pressed->ok());

  test::MediaPlayer player(bus);  // appears later, so it becomes the current session
  EXPECT_TRUE(dispatch_until(context, *wake, [&] { return sessions.read().has_value(); }));
}

TEST(MprisSessions, WithoutASessionBusThereIsNoSession) {
  TempFolder runtime;
  test::apply_env({{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}, {"XDG_RUNTIME_DIR", runtime.path().string()}});
  ThreadMainContext context;
  MprisSessions sessions(context, std::make_shared<ProviderWake>());
  EXPECT_EQ(sessions.read(), std::nullopt);
  EXPECT_EQ(sessions.press("play_pause"), std::nullopt);
  EXPECT_EQ(sessions.read_cover(), std::nullopt);
}

} // namespace
} // namespace pivra

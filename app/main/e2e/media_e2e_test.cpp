// pivra_app with a real media player, on a private virtual display and a
// private session bus: mpv playing a tagged track shows as "pivra.media" with
// its texts, its app name and its cover; its Play/Pause button pressed in the
// island page pauses mpv and the card then offers "Play"; the island's
// get_lyrics answers from a lyrics service on the loopback interface (plain
// http: the program trusts only the system's authorities); switching the
// feature off, and mpv quitting, take the card away.

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main/e2e/app_process.h"
#include "core/base64/base64.h"
#include "core/testing/desktop_services.h"
#include "core/testing/https_test_server.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::TempDir;
using e2e::kReport;

std::string cover_data_url() {
  const std::string png = test::MediaPlayer::cover_png();
  return "data:image/png;base64," +
         encode_base64(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
}

// A settings change made through the island page (whose first script
// defined report), reported once saved.
std::string save_features(const std::string& change, const std::string& tag) {
  return "island window.__PIVRA__.invoke('get_settings').then((s) => window.__PIVRA__.invoke('save_settings', "
         "{settings: {...s, features: {...s.features, " + change + "}}})).then(() => report('saved " + tag + "'))";
}

TEST(PivraAppMedia, APlayerItsButtonsItsLyricsAndItsEnd) {
  test::XServer& display = test::shared_x_server();
  test::MessageBus bus;
  test::MediaPlayer player(bus);
  test::TestHttpsServer lyrics(test::TestServerOptions{.tls = false});
  ASSERT_TRUE(lyrics.running()) << lyrics.error();
  lyrics.route("/api/get", {200, R"({"trackName":"Test Song","artistName":"Test Artist","duration":300,)"
                                 R"("syncedLyrics":"[00:01.00]first line\n[00:03.50]second line"})"});
  TempDir data;
  TempDir runtime;
  std::map<std::string, std::string> env = e2e::app_env(data, runtime);
  env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  env["PIVRA_LYRICS_URL"] = lyrics.url("/api");
  (void)display;

  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] command list_activities from island: replied\n", 90s)) << app.output();
  // What the page shows of the card: now, and after every change.
  app.send_line("island " + kReport +
                "const show = (list) => { const m = list.find((a) => a.id === 'pivra.media'); report(m ? ['media', "
                "m.title, m.subtitle, m.media.app, m.actions[1].label, m.media.artwork].join(' ') : 'media none'); }; "
                "window.__PIVRA__.listen('activities', show).then(() => window.__PIVRA__.invoke('list_activities'))"
                ".then(show).then(() => report('listening'))");
  ASSERT_TRUE(app.wait_for_output("command e2e listening from island", 20s)) << app.output();

  // The card, once mpv has read its track's tags.
  const std::string playing = "media Test Song Test Artist mpv Pause " + cover_data_url();
  ASSERT_TRUE(app.wait_for_output("command e2e " + playing + " from island", 30s)) << app.output();

  // Its button, pressed in the page.
  app.send_line("island window.__PIVRA__.invoke('invoke_action', {activityId: 'pivra.media', actionId: 'play_pause'})");
  EXPECT_TRUE(test::wait_until([&] { return player.playback_status() == "Paused"; }, 30s)) << player.log();
  EXPECT_TRUE(app.wait_for_output("command e2e media Test Song Test Artist mpv Play ", 30s)) << app.output();

  // Lyrics, once they are switched on.
  app.send_line(save_features("lyrics: true", "lyrics"));
  ASSERT_TRUE(app.wait_for_output("command e2e saved lyrics from island", 30s)) << app.output();
  app.send_line("island window.__PIVRA__.invoke('get_lyrics', {artist: 'Test Artist', title: 'Test Song', album: 'Test "
                "Album', durationMs: 300000}).then((r) => report('lyrics ' + JSON.stringify(r)))");
  EXPECT_TRUE(app.wait_for_output(
      R"(command e2e lyrics {"Synced":[{"at_ms":1000,"text":"first line"},{"at_ms":3500,"text":"second line"}]} from island)",
      30s))
      << app.output();
  ASSERT_GE(lyrics.request_count(), 1u);
  EXPECT_EQ(lyrics.requests()[0].target,
            "/api/get?artist_name=Test+Artist&track_name=Test+Song&album_name=Test+Album&duration=300");

  // Switched off, the card goes; on again, it comes back.
  app.send_line(save_features("media: false", "off"));
  EXPECT_TRUE(app.wait_for_output("command e2e media none from island", 30s)) << app.output();
  app.send_line(save_features("media: true", "on"));
  EXPECT_TRUE(app.wait_for_count("command e2e media Test Song Test Artist mpv Play ", 2, 30s)) << app.output();

  // The player goes, and so does its card.
  player.quit();
  EXPECT_TRUE(app.wait_for_count("command e2e media none from island", 2, 30s)) << app.output();
  EXPECT_TRUE(app.running());
}

// The rounds of saves: one short one, or with PIVRA_E2E_SOAK set three of
// 30 s each.
struct SaveRounds {
  int rounds;
  int seconds;
};

SaveRounds save_rounds() {
  const char* soak = std::getenv("PIVRA_E2E_SOAK");
  if (soak && *soak) return {3, 30};
  return {1, 6};
}

// A session bus address naming nothing (a stale one in an ssh session): the
// media provider, woken by every settings change, used to try the bus each
// time, and every failed attempt freed its error twice; a slider dragged in a
// page brought the application down within seconds.
TEST(PivraAppMedia, SettingsSavedQuicklyWithoutAReachableSessionBusLeaveTheApplicationRunning) {
  test::XServer& display = test::shared_x_server();
  (void)display;
  const SaveRounds rounds = save_rounds();
  for (int round = 0; round < rounds.rounds; ++round) {
    TempDir data;
    TempDir runtime;
    std::map<std::string, std::string> env = e2e::app_env(data, runtime);
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (runtime.path() / "no-session-bus").string();
    AppProcess app(env);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(app.wait_for_output("[pivra] command list_activities from island: replied\n", 90s)) << app.output();
    // A slider dragged: one save after another, each with a new value.
    app.send_line("island " + kReport + "(async () => { const p = window.__PIVRA__; let s = await "
                  "p.invoke('get_settings'); const end = Date.now() + " + std::to_string(rounds.seconds * 1000) +
                  "; let n = 0; while (Date.now() < end) { n += 1; s = {...s, appearance: {...s.appearance, glow: n "
                  "% 101}}; await p.invoke('save_settings', {settings: s}); } report('saves done ' + (n > 20)); })()");
    EXPECT_TRUE(app.wait_for_output("command e2e saves done true from island", std::chrono::seconds(rounds.seconds + 60)))
        << "round " << round << "\n" << app.output();
    EXPECT_TRUE(app.running()) << "round " << round << "\n" << app.output();
  }
}

} // namespace
} // namespace pivra

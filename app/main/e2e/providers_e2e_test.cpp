// pivra_app's battery, keyboard and Bluetooth providers against their real
// sources, all private: a power-supply tree the test changes gives
// "system-status" and the low-battery card, then "Charging"; on a virtual
// display, Caps Lock pressed with xdotool gives "Caps Lock on" and a keymap
// loaded with another layout gives its language; with BlueZ's stand-in on a
// bus that stands for the system bus, a paired headset with a battery that
// connects gets its card after the grace period, get_bluetooth lists it,
// and disconnecting gives "Disconnected". Calendar feeds over plain http on
// the loopback: a meeting four minutes ahead gets its reminder with "Join
// Zoom" and is the next meeting of calendar_status, a missing feed shows its
// sentence there, and a "Focus time" block that began a minute ago starts a
// focus session instead of a meeting card.

#include <chrono>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/main/e2e/app_process.h"
#include "core/testing/desktop_services.h"
#include "core/testing/https_test_server.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::TempDir;
using e2e::kReport;

constexpr const char* kHeadset = "/org/bluez/hci0/dev_11_22_33_44_55_66";

void write_battery(const std::filesystem::path& sys, int percent, bool plugged_in) {
  const auto supplies = sys / "class" / "power_supply";
  write_test_file(supplies / "BAT0" / "type", "Battery\n");
  write_test_file(supplies / "BAT0" / "present", "1\n");
  write_test_file(supplies / "BAT0" / "status", plugged_in ? "Charging\n" : "Discharging\n");
  write_test_file(supplies / "BAT0" / "capacity", std::to_string(percent) + "\n");
  write_test_file(supplies / "AC" / "type", "Mains\n");
  write_test_file(supplies / "AC" / "online", plugged_in ? "1\n" : "0\n");
}

std::string ical_stamp(std::uint64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

std::string calendar_event(const std::string& uid, const std::string& title, std::uint64_t start, std::uint64_t end,
                           const std::string& extra) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + title + "\r\nDTSTART:" + ical_stamp(start) +
         "\r\nDTEND:" + ical_stamp(end) + "\r\n" + extra + "END:VEVENT\r\n";
}

TEST(PivraAppProviders, BatteryKeyboardAndBluetoothFromTheirSources) {
  test::XServer& display = test::shared_x_server();
  ASSERT_EQ(test::run_tool({"setxkbmap", "-layout", "us"}, display.env()).exit_code, 0);
  TempDir sys;
  write_battery(sys.path(), 21, false);

  test::MessageBus bus;
  test::DbusMock bluez(bus, "bluez5", "org.bluez");
  auto call = [&](const std::string& path, const std::string& method, std::vector<std::string> args) {
    auto done = bus.call("org.bluez", path, method, std::move(args));
    ASSERT_EQ(done.exit_code, 0) << method << ": " << done.err;
  };
  call("/org/bluez", "org.bluez.Mock.AddAdapter", {"'hci0'", "'my-computer'"});
  call("/org/bluez", "org.bluez.Mock.AddDevice", {"'hci0'", "'11:22:33:44:55:66'", "'Test Headset'"});
  call(kHeadset, "org.freedesktop.DBus.Mock.UpdateProperties", {"'org.bluez.Device1'", "{'Class': <uint32 2360324>}"});
  call("/org/bluez", "org.bluez.Mock.PairDevice", {"'hci0'", "'11:22:33:44:55:66'", "2360324"});
  call(kHeadset, "org.freedesktop.DBus.Mock.AddProperties", {"'org.bluez.Battery1'", "{'Percentage': <byte 42>}"});

  // The calendar feeds, placed around the real clock.
  test::TestHttpsServer feeds(test::TestServerOptions{.tls = false});
  ASSERT_TRUE(feeds.running()) << feeds.error();
  const auto now = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  const std::uint64_t meeting = (now / 1000 + 240) * 1000;
  feeds.route("/team.ics", {200, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" +
                                     calendar_event("review", "Design review", meeting, meeting + 1800000,
                                                    "DESCRIPTION:Join at https://example.zoom.us/j/987654321\r\n") +
                                     calendar_event("block", "Focus time", now - 60000, now + 3540000, "") +
                                     "END:VCALENDAR\r\n"});

  TempDir data;
  TempDir runtime;
  write_test_file(data.path() / "settings.json", R"({"calendar":{"links":[")" + feeds.url("/team.ics") + R"(",")" +
                                                     feeds.url("/gone.ics") + R"("]}})");
  std::map<std::string, std::string> env = e2e::app_env(data, runtime);
  env["PIVRA_TEST_SYS_ROOT"] = sys.path().string();
  env["DBUS_SYSTEM_BUS_ADDRESS"] = bus.address();
  env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] command list_activities from island: replied\n", 90s)) << app.output();
  // The page reports every card of these providers, each status and list.
  app.send_line("island " + kReport +
                "const ours = (a) => /^pivra\\.(battery|keyboard|bluetooth)/.test(a.id); "
                "const shown = new Set(); window.__PIVRA__.listen('activities', (list) => list.filter(ours).forEach("
                "(a) => { const t = 'card ' + a.title + ' | ' + (a.subtitle || ''); if (!shown.has(t)) { shown.add(t); "
                "report(t); } })); window.__PIVRA__.listen('system-status', (s) => report('status ' + "
                "JSON.stringify(s))); window.__PIVRA__.listen('bluetooth', (l) => report('bluetooth ' + "
                "JSON.stringify(l))).then(() => window.__PIVRA__.invoke('get_system_status')).then((s) => "
                "report('status ' + JSON.stringify(s))).then(() => report('listening'))");
  ASSERT_TRUE(app.wait_for_output("command e2e listening from island", 30s)) << app.output();

  // Calendar: the meeting's reminder, the feeds' status, the focus block.
  e2e::run_in_page(app, "island",
                "const seen = new Set(); const show = (list) => list.filter((a) => a.id.startsWith('pivra.meeting.'))"
                ".forEach((a) => { const t = 'meeting ' + a.title + ' | ' + a.actions.map((b) => b.label).join(','); "
                "if (!seen.has(t)) { seen.add(t); report(t); } }); window.__PIVRA__.listen('activities', show)"
                ".then(() => window.__PIVRA__.invoke('list_activities')).then(show)");
  EXPECT_TRUE(app.wait_for_output("command e2e meeting Design review | Join Zoom from island", 30s)) << app.output();
  e2e::run_in_page(app, "island",
                "window.__PIVRA__.invoke('calendar_status').then((s) => report('calendar ' + JSON.stringify(s)))");
  ASSERT_TRUE(app.wait_for_output("command e2e calendar ", 30s)) << app.output();
  EXPECT_TRUE(app.wait_for_output(R"({"link":")" + feeds.url("/team.ics") + R"(","ok":true,"events":2,"error":null,)",
                                  60s))
      << app.output();
  EXPECT_TRUE(app.wait_for_output(R"({"link":")" + feeds.url("/gone.ics") +
                                      R"(","ok":false,"events":0,"error":"The calendar wasn't found. Copy the secret )"
                                      R"(address again.","updated_at":null}],"next":{"title":"Design review","start_ms":)" +
                                      std::to_string(meeting) + R"(,"join":"Zoom"}})",
                                  60s))
      << app.output();
  const std::filesystem::path session_file = data.path() / "usage" / "focus-session.json";
  EXPECT_TRUE(test::wait_until(
      [&] { return read_test_file(session_file).find(R"("kind":"focus","label":"Focus time")") != std::string::npos; },
      30s))
      << read_test_file(session_file);

  EXPECT_TRUE(app.wait_for_output(R"(command e2e status {"battery":{"percent":21,"charging":false},"weather":null})",
                                  30s))
      << app.output();

  // Battery: through 20 % on battery, then plugged in.
  write_battery(sys.path(), 20, false);
  EXPECT_TRUE(app.wait_for_output("command e2e card Battery low | 20% left · plug in soon from island", 30s))
      << app.output();
  EXPECT_TRUE(app.wait_for_output(R"(status {"battery":{"percent":20,"charging":false},"weather":null})", 30s));
  write_battery(sys.path(), 20, true);
  EXPECT_TRUE(app.wait_for_output("command e2e card Charging | 20% from island", 30s)) << app.output();
  EXPECT_TRUE(app.wait_for_output(R"(status {"battery":{"percent":20,"charging":true},"weather":null})", 30s));

  // Keyboard: a lock key, then another layout loaded in place.
  test::run_tool({"xdotool", "key", "Caps_Lock"}, display.env());
  EXPECT_TRUE(app.wait_for_output("command e2e card Caps Lock on |  from island", 30s)) << app.output();
  ASSERT_EQ(test::run_tool({"setxkbmap", "-layout", "de"}, display.env()).exit_code, 0);
  EXPECT_TRUE(app.wait_for_output("command e2e card German | Keyboard · DEU from island", 30s)) << app.output();
  test::run_tool({"xdotool", "key", "Caps_Lock"}, display.env());
  test::run_tool({"setxkbmap", "-layout", "us"}, display.env());

  // Bluetooth: once the provider has listed the paired devices, the headset
  // connects, and later disconnects.
  EXPECT_TRUE(test::wait_until([&] { return bluez.log().find("GetManagedObjects") != std::string::npos; }, 30s))
      << bluez.log();
  call("/org/bluez", "org.bluez.Mock.ConnectDevice", {"'hci0'", "'11:22:33:44:55:66'"});
  EXPECT_TRUE(app.wait_for_output("command e2e card Test Headset | Connected · 42% from island", 30s)) << app.output();
  const std::string listed =
      std::string(R"([{"id":")") + kHeadset + R"(","name":"Test Headset","kind":"headphones","battery":42}])";
  EXPECT_TRUE(app.wait_for_output("command e2e bluetooth " + listed + " from island", 30s)) << app.output();
  app.send_line("island window.__PIVRA__.invoke('get_bluetooth').then((l) => report('get ' + JSON.stringify(l)))");
  EXPECT_TRUE(app.wait_for_output("command e2e get " + listed + " from island", 30s)) << app.output();
  call("/org/bluez", "org.bluez.Mock.DisconnectDevice", {"'hci0'", "'11:22:33:44:55:66'"});
  EXPECT_TRUE(app.wait_for_output("command e2e card Test Headset | Disconnected from island", 30s)) << app.output();
  EXPECT_TRUE(app.wait_for_output("command e2e bluetooth [] from island", 30s)) << app.output();

  // Calendar Refresh: presses within one pass download the feeds once, at
  // that pass. A first press lines the five up just after a pass; a new link
  // then downloads every link at once, after whatever the presses brought.
  auto downloads_of = [&](const std::string& path) {
    std::vector<std::size_t> at;
    const std::vector<test::TestRequest> requests = feeds.requests();
    for (std::size_t i = 0; i < requests.size(); ++i)
      if (requests[i].path() == path) at.push_back(i);
    return at;
  };
  // A cycle has ended once its last link, gone.ics, was asked for.
  const std::size_t cycles = downloads_of("/gone.ics").size();
  app.send_line("settings window.__PIVRA__.invoke('calendar_refresh')");
  ASSERT_TRUE(test::wait_until([&] { return downloads_of("/gone.ics").size() > cycles; }, 60s));
  const std::size_t before_presses = feeds.request_count();
  for (int press = 0; press < 5; ++press) {
    app.send_line("settings window.__PIVRA__.invoke('calendar_refresh')");
    std::this_thread::sleep_for(300ms);
  }
  ASSERT_TRUE(test::wait_until([&] { return downloads_of("/gone.ics").size() > cycles + 1; }, 60s));
  feeds.route("/extra.ics", {200, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n"});
  app.send_line("settings { const invoke = window.__PIVRA__.invoke; invoke('get_settings').then((s) => "
                "invoke('save_settings', {settings: {...s, calendar: {...s.calendar, links: [...s.calendar.links, '" +
                feeds.url("/extra.ics") + "']}}})) }");
  ASSERT_TRUE(test::wait_until([&] { return !downloads_of("/extra.ics").empty(); }, 60s));
  const std::size_t barrier = downloads_of("/extra.ics").front();
  std::size_t pressed = 0;
  for (std::size_t at : downloads_of("/team.ics")) pressed += at >= before_presses && at < barrier ? 1 : 0;
  EXPECT_EQ(pressed, 2u) << "one download for the five presses, one for the new link";

  EXPECT_TRUE(app.running());
  EXPECT_EQ(app.output().find("bluetooth watcher unavailable"), std::string::npos);
  EXPECT_EQ(app.output().find("meeting Focus time"), std::string::npos);
}

} // namespace
} // namespace pivra

// pivra_app with a private sound server, a private system bus with a logind
// stand-in, and moved /sys and /dev: volume and mute changes made with pactl
// show as level cards; a recording program shows the microphone card, whose
// Mute pressed in the island page mutes the capture device; a program
// holding a video node shows the camera card; the page's mixer lists a
// playing program and changes its volume; the brightness slider asks logind.

#include <chrono>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "app/main/e2e/app_process.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::kReport;
using e2e::TempDir;

// What the island page shows of the three cards, reported on each change as
// "card <id> <title> <subtitle>" or "gone <id>".
const std::string kWatchCards =
    "island " + kReport +
    "const shown = {}; const watch = (list) => { for (const id of ['pivra.volume', 'pivra.microphone', "
    "'pivra.camera']) { const a = list.find((c) => c.id === id); const text = a ? `card ${id} ${a.title} "
    "${a.subtitle}` : `gone ${id}`; if ((shown[id] ?? `gone ${id}`) !== text) { shown[id] = text; report(text); } } }; "
    "window.__PIVRA__.listen('activities', watch).then(() => window.__PIVRA__.invoke('list_activities'))"
    ".then(watch).then(() => report('watching'))";

std::string invoke(const std::string& command, const std::string& args, const std::string& tag) {
  return "island window.__PIVRA__.invoke('" + command + "', " + args + ").then((r) => report('" + tag +
         " ' + JSON.stringify(r)), (e) => report('" + tag + " failed ' + e))";
}

TEST(PivraAppSound, LevelMicrophoneCameraMixerAndBrightness) {
  test::XServer& display = test::shared_x_server();
  (void)display;
  test::SoundServer sound;
  test::MessageBus system_bus;
  test::DbusMock logind(system_bus, "logind", "org.freedesktop.login1");
  const std::string session = "/org/freedesktop/login1/session/auto";
  ASSERT_EQ(system_bus
                .send({"--dest=org.freedesktop.login1", "/org/freedesktop/login1",
                       "org.freedesktop.DBus.Mock.AddSession", "string:auto", "string:seat0", "uint32:1000",
                       "string:user", "boolean:true"})
                .exit_code,
            0);
  ASSERT_EQ(system_bus
                .send({"--dest=org.freedesktop.login1", session, "org.freedesktop.DBus.Mock.AddMethod",
                       "string:org.freedesktop.login1.Session", "string:SetBrightness", "string:ssu", "string:",
                       "string:"})
                .exit_code,
            0);
  TempFolder sys;
  TempFolder dev;
  const std::filesystem::path panel = sys / "class" / "backlight" / "intel_backlight";
  std::filesystem::create_directories(panel);
  write_test_file(panel / "type", "raw\n");
  write_test_file(panel / "brightness", "100\n");
  write_test_file(panel / "max_brightness", "200\n");
  write_test_file(dev / "video0", "");

  TempDir data;
  TempDir runtime;
  std::map<std::string, std::string> env = e2e::app_env(data, runtime);
  env["PULSE_SERVER"] = sound.server();
  env["DBUS_SYSTEM_BUS_ADDRESS"] = system_bus.address();
  env["PIVRA_TEST_SYS_ROOT"] = sys.path().string();
  env["PIVRA_TEST_DEV_ROOT"] = dev.path().string();
  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] command list_activities from island: replied\n", 90s)) << app.output();
  app.send_line(kWatchCards);
  ASSERT_TRUE(app.wait_for_output("command e2e watching from island", 20s)) << app.output();

  // Level cards for changes made by another program.
  auto volume_card_for = [&](const std::vector<std::string>& change, const std::string& card) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      sound.pactl(change);
      if (app.wait_for_output("command e2e card pivra.volume " + card + " from island", 3s)) return true;
      sound.pactl({"set-sink-volume", "test_sink", "100%"});  // the provider may not have had its reference yet
      sound.pactl({"set-sink-mute", "test_sink", "0"});
    }
    return false;
  };
  EXPECT_TRUE(volume_card_for({"set-sink-volume", "test_sink", "40%"}, "Volume 40%")) << app.output();
  EXPECT_TRUE(volume_card_for({"set-sink-mute", "test_sink", "1"}, "Muted 40%")) << app.output();

  // A recording program, and Mute pressed in the page.
  {
    test::ServiceProcess parec = sound.record();
    EXPECT_TRUE(app.wait_for_output("command e2e card pivra.microphone Microphone on pacat from island", 30s))
        << app.output();
    app.send_line("island window.__PIVRA__.invoke('invoke_action', {activityId: 'pivra.microphone', actionId: "
                  "'toggle_mute'})");
    EXPECT_TRUE(app.wait_for_output("command e2e card pivra.microphone Microphone muted pacat from island", 30s))
        << app.output();
    EXPECT_TRUE(test::wait_until(
        [&] { return sound.pactl({"get-source-mute", "test_source"}).out.find("yes") != std::string::npos; }));
  }
  EXPECT_TRUE(app.wait_for_output("command e2e gone pivra.microphone from island", 30s)) << app.output();

  // A program holding the camera.
  {
    test::ServiceProcess holder({"/usr/bin/tail", "-f", (dev / "video0").string()}, {}, false, dev / "holder.log");
    EXPECT_TRUE(app.wait_for_output("command e2e card pivra.camera Camera on tail from island", 30s))
        << app.output();
  }
  EXPECT_TRUE(app.wait_for_output("command e2e gone pivra.camera from island", 30s)) << app.output();

  // The mixer with a playing program, and its volume changed from the page.
  test::ServiceProcess paplay = sound.play();
  // (the page writes the volume 1.0 as 1)
  const std::string row = R"({"id":"/usr/bin/pacat","name":"pacat","volume":1,"muted":false,"active":true})";
  bool listed = false;
  for (int attempt = 0; attempt < 30 && !listed; ++attempt) {
    app.send_line(invoke("mixer_list", "{}", "mixer " + std::to_string(attempt)));
    listed = app.wait_for_output("command e2e mixer " + std::to_string(attempt) + R"( {"apps":[)" + row +
                                     R"(],"brightness":50} from island)",
                                 5s);
  }
  EXPECT_TRUE(listed) << app.output();
  app.send_line(invoke("mixer_set_volume", "{id: '/usr/bin/pacat', volume: 0.3}", "set volume"));
  EXPECT_TRUE(app.wait_for_output("command e2e set volume null from island", 30s)) << app.output();
  EXPECT_NE(sound.pactl({"list", "sink-inputs"}).out.find(" 30% "), std::string::npos);

  // Brightness through logind: half of the panel's maximum.
  app.send_line(invoke("set_brightness", "{percent: 50}", "brightness"));
  EXPECT_TRUE(app.wait_for_output("command e2e brightness null from island", 30s)) << app.output();
  const std::string calls = system_bus.send({"--dest=org.freedesktop.login1", session,
                                             "org.freedesktop.DBus.Mock.GetCalls"}).out;
  EXPECT_NE(calls.find("SetBrightness"), std::string::npos) << calls;
  EXPECT_NE(calls.find("\"intel_backlight\""), std::string::npos) << calls;
  EXPECT_NE(calls.find("uint32 100"), std::string::npos) << calls;
  EXPECT_TRUE(app.running());
}

} // namespace
} // namespace pivra

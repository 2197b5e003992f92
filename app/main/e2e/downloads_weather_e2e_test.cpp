// pivra_app as a whole with a temporary home, on a private display and
// session bus: the weather from a loopback forecast service (plain http)
// in get_system_status, five presses of Refresh fetched once, a unit change
// fetched again, a failing service
// leaving the weather shown, the place search; a growing download in the
// home's Downloads folder on the island, its Open pressed through the
// island page (a stub xdg-open first on PATH), switching downloads off; and
// sysmon_sample against free(1), df(1) and vmstat(8).

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/main/e2e/app_process.h"
#include "core/testing/desktop_services.h"
#include "core/testing/https_test_server.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::TempDir;
using e2e::kReport;

// Runs a command line and gives what it printed.
std::string run_tool(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

// The whole numbers of the first line of `text` that begins with `label`.
std::vector<double> numbers_after(const std::string& text, const std::string& label) {
  std::istringstream lines(text);
  std::string line;
  std::vector<double> numbers;
  while (std::getline(lines, line)) {
    if (line.rfind(label, 0) != 0) continue;
    std::istringstream words(line.substr(label.size()));
    double value = 0;
    while (words >> value) numbers.push_back(value);
    break;
  }
  return numbers;
}

double json_number(const std::string& json, const std::string& key) {
  std::smatch match;
  if (!std::regex_search(json, match, std::regex("\"" + key + "\":(-?[0-9.e+]+)"))) return -1;
  return std::stod(match[1]);
}

// The forecast and geocoding service: 20.5 degrees, 68.5 in Fahrenheit,
// 500 while `failing` is set.
struct WeatherService {
  std::atomic<bool> failing{false};
  test::TestHttpsServer server{
      [this](const test::TestRequest& request, test::TestResponse& response) {
        if (request.path() == "/v1/search") {
          response.send({200, R"({"results":[{"name":"New York","latitude":40.71427,"longitude":-74.00597,)"
                              R"("admin1":"New York","country":"United States"}]})"});
        } else if (failing) {
          response.send({500, "down"});
        } else {
          const bool fahrenheit = request.target.find("&temperature_unit=fahrenheit") != std::string::npos;
          response.send({200, std::string(R"({"current":{"temperature_2m":)") + (fahrenheit ? "68.5" : "20.5") +
                                  R"(,"weather_code":2,"is_day":1},"daily":{"temperature_2m_max":[24],)"
                                  R"("temperature_2m_min":[11]}})"});
        }
      },
      test::TestServerOptions{.tls = false}};
};

TEST(ProvidersInPivraApp, WeatherDownloadsAndTheSystemMonitorThroughThePages) {
  test::XServer display;
  display.apply_to_process();
  test::MessageBus bus;
  WeatherService weather;
  ASSERT_TRUE(weather.server.running()) << weather.server.error();
  TempDir data;
  TempDir runtime;
  TempDir home;
  TempDir stubs;
  const std::filesystem::path downloads = home.path() / "Downloads";
  std::filesystem::create_directories(downloads);
  const std::filesystem::path opened = stubs / "opened";
  write_test_file(stubs / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened.string() + "'\n");
  ::chmod((stubs / "xdg-open").c_str(), 0755);
  write_test_file(data / "settings.json",
                  R"({"weather":{"enabled":true,"place":"Berlin","latitude":52.52,"longitude":13.405}})");

  std::map<std::string, std::string> env = e2e::app_env(data, runtime);
  env["HOME"] = home.path().string();
  env["PATH"] = stubs.path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  env["NO_AT_BRIDGE"] = "1";
  env["PIVRA_FORECAST_URL"] = weather.server.url();
  env["PIVRA_GEOCODING_URL"] = weather.server.url();

  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] command list_activities from island: replied\n", 90s)) << app.output();
  for (const char* window : {"settings", "tray-menu"}) {
    ASSERT_TRUE(app.wait_for_output(std::string("[pivra] command event:listen from ") + window + ": replied\n", 60s))
        << app.output();
  }
  std::size_t status_asks = 0;
  // Asks get_system_status until its reply holds `text`.
  auto wait_for_status = [&](const std::string& text) {
    for (auto give_up = e2e::Clock::now() + 60s; e2e::Clock::now() < give_up;) {
      app.send_line("island { " + kReport +
                    "window.__PIVRA__.invoke('get_system_status').then((s) => report('status ' + JSON.stringify(s))) }");
      if (!app.wait_for_count("command e2e status ", ++status_asks, 20s)) return false;
      if (app.output().find("command e2e status " + text) != std::string::npos) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  };

  // The weather of the settings' place, fetched at start.
  const std::string berlin = R"({"battery":null,"weather":{"place":"Berlin","temp":20.5,"high":24,"low":11,)"
                             R"("code":2,"is_day":true,"summary":"Partly cloudy","fahrenheit":false}})";
  ASSERT_TRUE(wait_for_status(berlin)) << app.output();
  EXPECT_EQ(weather.server.requests()[0].target,
            "/v1/forecast?latitude=52.520&longitude=13.405&current=temperature_2m,weather_code,is_day"
            "&daily=temperature_2m_max,temperature_2m_min&timezone=auto&forecast_days=1");

  // Five presses of Refresh 300 ms apart, within one pass: one fetch. The
  // unit change below is fetched after whatever they brought about.
  const std::size_t before_presses = weather.server.request_count();
  for (int press = 0; press < 5; ++press) {
    app.send_line("settings window.__PIVRA__.invoke('weather_refresh')");
    std::this_thread::sleep_for(300ms);
  }
  ASSERT_TRUE(weather.server.wait_for_requests(before_presses + 1, 60s));

  // The unit changed on the settings page: fetched again within a pass.
  app.send_line("settings { const invoke = window.__PIVRA__.invoke; invoke('get_settings').then((s) => "
                "invoke('save_settings', {settings: {...s, weather: {...s.weather, fahrenheit: true}}})) }");
  const std::string fahrenheit = R"({"battery":null,"weather":{"place":"Berlin","temp":68.5,"high":24,"low":11,)"
                                 R"("code":2,"is_day":true,"summary":"Partly cloudy","fahrenheit":true}})";
  ASSERT_TRUE(wait_for_status(fahrenheit)) << app.output();
  {
    const std::vector<test::TestRequest> requests = weather.server.requests();
    std::size_t pressed = 0;
    for (std::size_t i = before_presses; i < requests.size(); ++i) {
      if (requests[i].target.find("fahrenheit") != std::string::npos) break;
      ++pressed;
    }
    EXPECT_EQ(pressed, 1u) << "fetches for five presses of Refresh";
  }

  // A failing service leaves the weather as it was. The provider has dealt
  // with the first failure when it asks a second time.
  weather.failing = true;
  for (std::size_t asked = weather.server.request_count(), i = 1; i <= 2; ++i) {
    app.send_line("settings window.__PIVRA__.invoke('weather_refresh')");
    ASSERT_TRUE(weather.server.wait_for_requests(asked + i, 60s));
  }
  EXPECT_TRUE(wait_for_status(fahrenheit)) << app.output();

  // The place search sends the name encoded.
  app.send_line("settings { " + kReport +
                "window.__PIVRA__.invoke('weather_search', {query: ' New York '}).then((p) => report('places ' + "
                "JSON.stringify(p))) }");
  ASSERT_TRUE(app.wait_for_output(R"(command e2e places [{"label":"New York, United States","latitude":40.71427,)"
                                  R"("longitude":-74.00597}] from settings)",
                                  30s))
      << app.output();
  EXPECT_EQ(weather.server.requests().back().target, "/v1/search?name=New%20York&count=6&language=en&format=json");

  // A download growing in the Downloads folder, then finished and opened.
  app.send_line("island { " + kReport +
                "window.__PIVRA__.listen('activities', (list) => report('cards ' + list.filter((a) => "
                "a.source === 'pivra.downloads').map((a) => a.id + '|' + a.title + '|' + a.subtitle).sort().join(','))) "
                ".then(() => report('listening')) }");
  ASSERT_TRUE(app.wait_for_output("command e2e listening from island", 20s)) << app.output();
  const std::filesystem::path partial = downloads / "report.pdf.crdownload";
  std::ofstream file(partial, std::ios::binary);
  file << std::string(100 * 1024, 'a') << std::flush;
  ASSERT_TRUE(app.wait_for_output("cards pivra.download-1|report.pdf|Downloading · 100 KB from island", 60s))
      << app.output();
  file << std::string(100 * 1024, 'b') << std::flush;
  ASSERT_TRUE(app.wait_for_output("cards pivra.download-1|report.pdf|Downloading · 200 KB from island", 60s))
      << app.output();
  file.close();
  std::filesystem::rename(partial, downloads / "report.pdf");
  ASSERT_TRUE(app.wait_for_output("cards pivra.download-1|report.pdf|Downloaded · 200 KB from island", 60s))
      << app.output();
  app.send_line("island window.__PIVRA__.invoke('invoke_action', {activityId: 'pivra.download-1', actionId: 'open'})");
  bool ran = false;
  for (auto give_up = e2e::Clock::now() + 60s; !ran && e2e::Clock::now() < give_up;) {
    ran = read_test_file(opened) == (downloads / "report.pdf").string() + "\n";
    if (!ran) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(ran) << read_test_file(opened);

  // Switched off: both cards leave in one publication.
  write_test_file(downloads / "one.iso.part", "1");
  write_test_file(downloads / "two.iso.part", "22");
  ASSERT_TRUE(app.wait_for_output(
      "cards pivra.download-2|one.iso|Downloading · 1 B,pivra.download-3|two.iso|Downloading · 2 B from island", 60s))
      << app.output();
  const std::size_t reports_before = app.output().size();
  app.send_line("settings { const invoke = window.__PIVRA__.invoke; invoke('get_settings').then((s) => "
                "invoke('save_settings', {settings: {...s, features: {...s.features, downloads: false}}})) }");
  ASSERT_TRUE(app.wait_for_output("command e2e cards  from island", 60s)) << app.output();
  const std::string after = app.output().substr(reports_before);
  EXPECT_EQ(after.find("cards pivra.download-2|one.iso|Downloading · 1 B from island"), std::string::npos) << after;
  EXPECT_EQ(after.find("cards pivra.download-3|two.iso|Downloading · 2 B from island"), std::string::npos) << after;

  // The system monitor beside the system's own tools.
  std::size_t samples = 0;
  auto sample = [&]() -> std::string {
    app.send_line("island { " + kReport +
                  "window.__PIVRA__.invoke('sysmon_sample', {gpu: true}).then((s) => report('sample ' + "
                  "JSON.stringify(s))) }");
    if (!app.wait_for_count("command e2e sample ", ++samples, 30s)) return "";
    const std::string& out = app.output();
    const std::size_t at = out.rfind("command e2e sample ");
    return out.substr(at, out.find('\n', at) - at);
  };
  const std::vector<double> free_before = numbers_after(run_tool("free -b"), "Mem:");
  const std::string first = sample();
  const std::vector<double> free_after = numbers_after(run_tool("free -b"), "Mem:");
  ASSERT_FALSE(first.empty()) << app.output();
  ASSERT_GE(free_before.size(), 2u);
  ASSERT_GE(free_after.size(), 2u);
  EXPECT_EQ(json_number(first, "mem_total"), free_before[0]) << first;
  const double mem_used = json_number(first, "mem_used");
  EXPECT_GE(mem_used, std::min(free_before[1], free_after[1]) * 0.99) << first;
  EXPECT_LE(mem_used, std::max(free_before[1], free_after[1]) * 1.01) << first;

  std::smatch disk;
  if (std::regex_search(first, disk, std::regex(R"re("disk":\{"name":"([^"]+)","used":(\d+),"total":(\d+)\})re"))) {
    const std::string df = run_tool("df -B1 --output=size,used '" + disk[1].str() + "' | tail -n 1");
    std::istringstream words(df);
    double size = 0;
    double used = 0;
    words >> size >> used;
    EXPECT_EQ(std::stod(disk[3]), size) << first << "\n" << df;
    EXPECT_NEAR(std::stod(disk[2]), used, used * 0.01 + 1e8) << first << "\n" << df;
  } else {
    EXPECT_NE(first.find(R"("disk":null)"), std::string::npos) << first;
  }

  // Every core busy (for as long as the comparison takes): both figures
  // cover the time vmstat measures.
  std::atomic<bool> stop{false};
  std::vector<std::thread> spinners;
  for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
    spinners.emplace_back([&stop] {
      volatile unsigned long spins = 0;
      while (!stop.load(std::memory_order_relaxed)) spins = spins + 1;
    });
  }
  std::this_thread::sleep_for(1s);  // past the sample cache
  sample();
  const std::vector<double> vmstat = numbers_after(run_tool("vmstat 2 2 | tail -n 1"), "");
  const std::string busy = sample();
  stop = true;
  for (std::thread& spinner : spinners) spinner.join();
  ASSERT_GE(vmstat.size(), 16u);
  const double vmstat_busy = 100 - vmstat[14] - vmstat[15];
  EXPECT_NEAR(json_number(busy, "cpu"), vmstat_busy, 15) << busy << "\nvmstat busy " << vmstat_busy;

  app.send_line("tray-menu window.__PIVRA__.invoke('tray_menu_action', {action: 'quit'})");
  std::optional<int> code = app.wait_for_exit(30s);
  ASSERT_TRUE(code) << app.output();
  EXPECT_EQ(*code, 0) << app.output();
}

} // namespace
} // namespace pivra

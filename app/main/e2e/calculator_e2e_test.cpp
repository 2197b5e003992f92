// The island's calculator in pivra_app on a private virtual display, typed
// into with the real keyboard (xdotool): with a fresh rates.json a currency
// converts at once without asking the rate service, Enter puts the answer on
// the clipboard where xclip reads it, and 2^10 shows 1,024. The rate service
// is a loopback server whose certificate the application does not trust: a
// two-day-old rates.json still converts, without one the page says the
// service can't be reached, and with currency conversion off the page says
// so and the service hears nothing. The island is not closable: Alt+F4 while
// the calculator holds the keyboard and a close request from outside
// (_NET_CLOSE_WINDOW, as wmctrl sends it) leave it mapped and calculating,
// and the window manager offers no close action for it. Escape closes the QR
// and Mirror panels.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "app/main/e2e/app_process.h"
#include "app/main/e2e/page_window.h"
#include "core/base/clock.h"
#include "core/testing/desktop_services.h"
#include "core/testing/https_test_server.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::TempDir;

constexpr std::uint64_t kHour = 3'600'000;

std::string rates_json(const std::string& date, std::uint64_t fetched_at) {
  return R"({"date":")" + date + R"(","rates":{"EUR":1.0,"INR":94.12,"USD":1.08},"fetched_at":)" +
         std::to_string(fetched_at) + "}";
}

// The application's environment for opening the calculator with clicks: a
// click expands the island (no hover needed), no first-run tour, and GTK
// without animations, so that the island's parts stand still under the
// pointer.
std::map<std::string, std::string> calculator_env(const TempDir& data, const TempDir& runtime,
                                                  const TempFolder& config) {
  write_test_file(data.path() / "settings.json", R"({"expand_on_hover": false, "tour_done": true})");
  write_test_file(config / "gtk-3.0" / "settings.ini", "[Settings]\ngtk-enable-animations=0\n");
  std::map<std::string, std::string> env = e2e::app_env(data, runtime);
  env["XDG_CONFIG_HOME"] = config.path().string();
  return env;
}

// The island and its calculator, pressed and typed into as a person would.
class Calculator {
 public:
  Calculator(AppProcess& app, const test::XServer& display)
      : app_(app), display_(display), island_(app, display, "island", "^Pivra$") {}

  const std::string& window() const { return island_.window(); }

  bool find_window() {
    return island_.find_window(std::nullopt, [&](const std::string& id) {
      auto shown = test::run_tool({"xdotool", "getwindowgeometry", "--shell", id}, display_.env());
      std::smatch width;
      return std::regex_search(shown.out, width, std::regex(R"(WIDTH=(\d+))")) && std::stoi(width[1]) >= 500;
    });
  }

  std::string ask(const std::string& expression) { return island_.ask(expression); }

  bool shows(const std::string& expression, const std::string& value) {
    return test::wait_until([&] { return ask(expression) == value; }, 30s);
  }

  // Points at the element until the page sees the pointer there (the island lets clicks through
  // until its watcher has seen the pointer over it), then clicks.
  bool click(const std::string& element) {
    return test::wait_until(
        [&] {
          std::istringstream at(ask("(() => { const r = (" + element + ")?.getBoundingClientRect(); return r ? " +
                                    "Math.round(r.x + r.width / 2) + ' ' + Math.round(r.y + r.height / 2) : ''; })()"));
          int x = 0, y = 0;
          if (!(at >> x >> y)) return false;
          test::run_tool({"xdotool", "mousemove", "--window", island_.window(), std::to_string(x), std::to_string(y)},
                         display_.env());
          if (ask("(" + element + ").matches(':hover')") != "true") return false;
          return test::run_tool({"xdotool", "click", "1"}, display_.env()).exit_code == 0;
        },
        30s);
  }

  // The island opened, the Tools tab, its page of tiles, and the tile of that name pressed.
  bool open_tool(const std::string& tile, int page = 1) {
    const std::string expanded = "document.querySelector('.island')?.classList.contains('mode-expanded')";
    if (ask(expanded) != "true" && (!click("document.querySelector('.island')") || !shows(expanded, "true"))) return false;
    const std::string tools = "[...document.querySelectorAll('.tab')].find((t) => t.textContent === 'Tools')";
    if (ask("(" + tools + ")?.classList.contains('active')") != "true" && !click(tools)) return false;
    const std::string dot = "document.querySelector('.pager-dot[aria-label=\"Tools page " + std::to_string(page) + "\"]')";
    if (ask("(" + dot + ")?.classList.contains('current') ?? true") != "true" && !click(dot)) return false;
    return click("[...document.querySelectorAll('.tool')].find((t) => t.textContent === '" + tile + "')");
  }

  // From a freshly loaded page: the island opened, the Tools tab, the Calc tile, and the field
  // holding the keyboard.
  bool open() {
    return open_tool("Calc") &&
           shows("document.hasFocus() && document.activeElement?.classList.contains('calc-input')", "true");
  }

  bool type(const std::string& text) {
    return test::run_tool({"xdotool", "type", "--delay", "20", text}, display_.env()).exit_code == 0;
  }
  bool key(const std::string& name) { return island_.press(name); }

  std::string answer() { return ask("document.querySelector('.calc-answer')?.textContent ?? ''"); }
  std::string detail() { return ask("document.querySelector('.calc-detail')?.textContent ?? ''"); }

  // A new page, as after a restart: the rates it got before are gone.
  void reload() {
    const std::size_t loads = app_.occurrences("[pivra] command event:listen from island: replied\n");
    island_.run("location.reload()");
    ASSERT_TRUE(app_.wait_for_count("[pivra] command event:listen from island: replied\n", loads + 1, 30s)) << app_.output();
  }

 private:
  AppProcess& app_;
  const test::XServer& display_;
  e2e::PageWindow island_;
};

TEST(Calculator, ConvertsCopiesAndFallsBackOnTheCache) {
  test::XServer display;
  display.apply_to_process();
  TempDir data;
  TempDir runtime;
  test::TestHttpsServer service;
  ASSERT_TRUE(service.running()) << service.error();
  service.route("/v1/latest", {200, R"({"base":"EUR","date":"2025-03-09","rates":{"USD":2.0,"INR":3.0}})"});
  write_test_file(data.path() / "rates.json", rates_json("2025-03-07", now_ms() - kHour));

  TempFolder config;
  std::map<std::string, std::string> env = calculator_env(data, runtime, config);
  env["PIVRA_RATES_URL"] = service.url();
  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] command event:listen from island: replied\n", 90s)) << app.output();
  Calculator calc(app, display);
  ASSERT_TRUE(calc.find_window());

  // A fresh cache: converted at once, the service never asked.
  ASSERT_TRUE(calc.open()) << app.output();
  ASSERT_TRUE(calc.type("100 usd to inr"));
  ASSERT_TRUE(calc.shows("document.querySelector('.calc-answer')?.textContent ?? ''", "8,714.81 INR")) << calc.answer();
  EXPECT_EQ(calc.detail(), "100 USD =  ·  ECB rate of 2025-03-07");
  EXPECT_EQ(service.connection_count(), 0u);

  ASSERT_TRUE(calc.key("Return"));
  EXPECT_TRUE(test::wait_until(
      [&] { return test::run_tool({"xclip", "-o", "-selection", "clipboard"}, display.env()).out == "8714.81"; }, 20s))
      << test::run_tool({"xclip", "-o", "-selection", "clipboard"}, display.env()).out;

  ASSERT_TRUE(calc.key("ctrl+a"));
  ASSERT_TRUE(calc.type("2^10"));
  EXPECT_TRUE(calc.shows("document.querySelector('.calc-answer')?.textContent ?? ''", "1,024")) << calc.answer();

  // Two days old, and the service not trusted: the old rates still convert.
  write_test_file(data.path() / "rates.json", rates_json("2025-03-05", now_ms() - 48 * kHour));
  calc.reload();
  ASSERT_TRUE(calc.open()) << app.output();
  ASSERT_TRUE(calc.type("100 usd to inr"));
  ASSERT_TRUE(calc.shows("document.querySelector('.calc-answer')?.textContent ?? ''", "8,714.81 INR")) << calc.answer();
  EXPECT_EQ(calc.detail(), "100 USD =  ·  ECB rate of 2025-03-05");
  EXPECT_GE(service.connection_count(), 1u);
  EXPECT_EQ(service.request_count(), 0u);

  // Without a cache the page says the service can't be reached.
  std::filesystem::remove(data.path() / "rates.json");
  calc.reload();
  ASSERT_TRUE(calc.open()) << app.output();
  ASSERT_TRUE(calc.type("100 usd to inr"));
  EXPECT_TRUE(calc.shows("document.querySelector('.calc-result')?.textContent ?? ''",
                         "Couldn't reach the exchange-rate service."))
      << calc.detail();
  EXPECT_FALSE(std::filesystem::exists(data.path() / "rates.json"));

  // With currency conversion off nothing is asked of the service.
  calc.ask("window.__PIVRA__.invoke('get_settings').then((s) => window.__PIVRA__.invoke('save_settings', "
           "{settings: {...s, calc: {currency: false}}})) && 'saving'");
  ASSERT_TRUE(test::wait_until([&] { return read_test_file(data.path() / "settings.json").find("\"currency\": false") != std::string::npos; }, 20s));
  const std::size_t connections = service.connection_count();
  calc.reload();
  ASSERT_TRUE(calc.open()) << app.output();
  ASSERT_TRUE(calc.type("100 usd to inr"));
  EXPECT_TRUE(calc.shows("document.querySelector('.calc-result')?.textContent ?? ''",
                         "Currency conversion is off in Settings → Features."))
      << calc.detail();
  EXPECT_EQ(service.connection_count(), connections);
}

// A fresh application on its own display, its island page loaded and its window found.
struct FreshIsland {
  test::XServer display;
  TempDir data;
  TempDir runtime;
  TempFolder config;
  std::optional<AppProcess> app;
  std::optional<Calculator> island;

  ::testing::AssertionResult start() {
    display.apply_to_process();
    app.emplace(calculator_env(data, runtime, config));
    if (!app->started()) return ::testing::AssertionFailure() << "pivra_app did not start";
    if (!app->wait_for_output("[pivra] command event:listen from island: replied\n", 90s)) {
      return ::testing::AssertionFailure() << app->output();
    }
    island.emplace(*app, display);
    if (!island->find_window()) return ::testing::AssertionFailure() << "no island window";
    return ::testing::AssertionSuccess();
  }
};

TEST(Calculator, TheIslandStaysThroughAltF4AndCloseRequests) {
  FreshIsland fresh;
  ASSERT_TRUE(fresh.start());
  const test::XServer& display = fresh.display;
  AppProcess& app = *fresh.app;
  Calculator& calc = *fresh.island;
  const std::string island = calc.window();
  const std::string answer = "document.querySelector('.calc-answer')?.textContent ?? ''";
  auto mapped = [&] {
    return test::run_tool({"xwininfo", "-id", island}, display.env()).out.find("Map State: IsViewable") !=
           std::string::npos;
  };

  const auto allowed = test::run_tool({"xprop", "-id", island, "_NET_WM_ALLOWED_ACTIONS"}, display.env());
  ASSERT_NE(allowed.out.find("_NET_WM_ALLOWED_ACTIONS(ATOM) = "), std::string::npos) << allowed.out << allowed.err;
  EXPECT_EQ(allowed.out.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << allowed.out;

  // Alt+F4 is the window manager's close key; the island holds the keyboard.
  ASSERT_TRUE(calc.open()) << app.output();
  ASSERT_TRUE(calc.key("alt+F4"));
  ASSERT_TRUE(calc.type("6*7"));
  EXPECT_TRUE(calc.shows(answer, "42")) << calc.answer() << app.output();
  EXPECT_TRUE(mapped());

  auto closed = test::run_tool({"wmctrl", "-i", "-c", island}, display.env());
  ASSERT_EQ(closed.exit_code, 0) << closed.err;
  ASSERT_TRUE(calc.key("ctrl+a"));
  ASSERT_TRUE(calc.type("2^10"));
  EXPECT_TRUE(calc.shows(answer, "1,024")) << calc.answer() << app.output();
  EXPECT_TRUE(mapped());
  EXPECT_TRUE(app.running());
}

// The QR and Mirror panels (the mirror without a camera here) take the keyboard while they show:
// Escape on the real keyboard closes each, back to the tiles.
TEST(IslandPanels, EscapeClosesTheQrAndMirrorPanels) {
  FreshIsland fresh;
  ASSERT_TRUE(fresh.start());
  AppProcess& app = *fresh.app;
  Calculator& island = *fresh.island;
  // Mirror is on the first page of tiles, QR on the second.
  for (const auto& [tile, panel, page] :
       {std::tuple{"Mirror", ".mirror", 1}, std::tuple{"QR", ".qr-panel", 2}}) {
    SCOPED_TRACE(tile);
    const std::string shown = std::string("document.querySelectorAll('") + panel + "').length";
    ASSERT_TRUE(island.open_tool(tile, page)) << app.output();
    ASSERT_TRUE(island.shows("document.hasFocus() + ' ' + " + shown, "true 1")) << app.output();
    ASSERT_TRUE(island.key("Escape"));
    EXPECT_TRUE(island.shows(shown + " + ' ' + document.querySelectorAll('.tools').length", "0 1")) << app.output();
  }
}

} // namespace
} // namespace pivra

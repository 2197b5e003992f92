// The settings window of pivra_app on a private virtual display, used with
// real pointer clicks (xdotool): showing it saves nothing; a theme card is
// stored and re-themes the island page; the launch-at-login switch writes and
// removes the autostart entry; a save that cannot be written shows the
// application's sentence in the banner, leaves settings.json as it was, and
// the next save that works clears the banner.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "app/main/e2e/app_process.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::TempDir;
using e2e::kReport;

// The settings window's page, clicked where a person would click.
class SettingsWindow {
 public:
  SettingsWindow(AppProcess& app, const test::XServer& display) : app_(app), display_(display) {}

  // The settings window, once it is mapped.
  bool find_window() {
    return test::wait_until(
        [&] {
          auto found = test::run_tool({"xdotool", "search", "--onlyvisible", "--name", "^Pivra Settings$"}, display_.env());
          std::string out = found.out.substr(0, found.out.find('\n'));
          if (found.exit_code != 0 || out.empty()) return false;
          window_ = out;
          return true;
        },
        30s) &&
           // Below the island window, which covers the top of the screen and, until the island
           // lets clicks through, would take the clicks.
           test::run_tool({"xdotool", "windowmove", "--sync", window_, "200", "420"}, display_.env()).exit_code == 0;
  }

  // Runs a script in the page, in a block of its own; `report` is defined for it.
  void run(const std::string& script) { app_.send_line("settings { " + kReport + script + " }"); }

  // Clicks the centre of the element that the expression gives, scrolled into view first.
  void click(const std::string& element) {
    const std::string id = std::to_string(++queries_);
    run("const e = " + element + "; e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect(); " +
        "report('at ' + Math.round(r.x + r.width / 2) + ' ' + Math.round(r.y + r.height / 2) + ' for " + id + "')");
    const std::string end = " for " + id + " from settings";
    ASSERT_TRUE(app_.wait_for_output(end, 20s)) << app_.output();
    std::smatch at;
    const std::string output = app_.output();
    ASSERT_TRUE(std::regex_search(output, at, std::regex(R"(command e2e at (\d+) (\d+))" + end)));
    auto clicked = test::run_tool({"xdotool", "mousemove", "--window", window_, at[1], at[2], "click", "1"}, display_.env());
    ASSERT_EQ(clicked.exit_code, 0) << clicked.err;
  }

  // Clicks a sidebar entry and waits until its section shows.
  bool go_to(const std::string& section) {
    click("document.querySelector('.nav-entry[data-section=" + section + "]')");
    return test::wait_until([&] { return ask("document.querySelector('.section-view')?.dataset.section") == section; });
  }

  // The text a page expression gives, once it has been reported.
  std::string ask(const std::string& expression) {
    const std::string id = std::to_string(++queries_);
    run("report('answer [' + (" + expression + ") + '] for " + id + "')");
    const std::string end = "] for " + id + " from settings";
    if (!app_.wait_for_output(end, 20s)) return "(no answer)";
    const std::string output = app_.output();
    const std::size_t to = output.find(end);
    const std::size_t from = output.rfind("command e2e answer [", to) + std::string("command e2e answer [").size();
    return output.substr(from, to - from);
  }

 private:
  AppProcess& app_;
  const test::XServer& display_;
  std::string window_;
  int queries_ = 0;
};

std::string switch_in_row(const std::string& label) {
  return "[...document.querySelectorAll('.settings-row')].find((r) => r.querySelector('.row-label').textContent === '" +
         label + "').querySelector('[role=switch]')";
}

TEST(SettingsWindow, ClicksStoreSettingsReThemeTheIslandAndReportFailedSaves) {
  test::XServer display(test::XServer::Options{.width = 1280, .height = 1100});
  display.apply_to_process();
  TempDir data;
  TempDir runtime;
  TempFolder home;
  std::map<std::string, std::string> env = e2e::app_env(data, runtime);
  env["HOME"] = home.path().string();
  env["XDG_CONFIG_HOME"] = (home.path() / "config").string();
  const std::filesystem::path settings_file = data.path() / "settings.json";
  const std::filesystem::path autostart_file = home.path() / "config" / "autostart" / "pivra.desktop";

  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] command get_settings from settings: replied\n", 90s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("[pivra] command event:listen from settings: replied\n", 30s)) << app.output();

  // A second start shows the settings window; showing it saves nothing.
  AppProcess second(env);
  ASSERT_EQ(second.wait_for_exit(30s), std::optional<int>(0)) << second.output();
  ASSERT_TRUE(app.wait_for_output("[pivra] second start\n", 10s)) << app.output();
  SettingsWindow window(app, display);
  ASSERT_TRUE(window.find_window());
  EXPECT_EQ(window.ask("document.visibilityState"), "visible");
  EXPECT_EQ(app.output().find("command save_settings"), std::string::npos) << app.output();
  EXPECT_FALSE(std::filesystem::exists(settings_file));

  // A click on the Neon card stores the theme, and the island page takes it.
  ASSERT_TRUE(window.go_to("appearance"));
  window.click("document.querySelector('[data-theme-card=neon]')");
  ASSERT_TRUE(app.wait_for_output("[pivra] command save_settings from settings: replied\n", 20s)) << app.output();
  EXPECT_NE(read_test_file(settings_file).find("\"theme\": \"neon\""), std::string::npos);
  ASSERT_TRUE(app.wait_for_output("[pivra] event settings-changed to island\n", 10s)) << app.output();
  app.send_line("island { " + kReport + "report('island theme ' + document.documentElement.dataset.theme) }");
  EXPECT_TRUE(app.wait_for_output("command e2e island theme neon from island", 20s)) << app.output();

  // Launch at login writes the autostart entry and removes it again.
  ASSERT_TRUE(window.go_to("general"));
  window.click(switch_in_row("Launch at login"));
  ASSERT_TRUE(app.wait_for_count("[pivra] command set_autostart from settings: replied\n", 1, 20s)) << app.output();
  EXPECT_TRUE(std::filesystem::exists(autostart_file));
  ASSERT_TRUE(test::wait_until([&] { return window.ask(switch_in_row("Launch at login") + ".ariaChecked") == "true"; }));
  window.click(switch_in_row("Launch at login"));
  ASSERT_TRUE(app.wait_for_count("[pivra] command set_autostart from settings: replied\n", 2, 20s)) << app.output();
  EXPECT_FALSE(std::filesystem::exists(autostart_file));

  // A folder where the temporary file goes makes the save fail; the file stays as it was.
  const std::string stored = read_test_file(settings_file);
  std::filesystem::create_directory(data.path() / "settings.json.tmp");
  window.click(switch_in_row("Show clock when idle"));
  ASSERT_TRUE(app.wait_for_output("[pivra] command save_settings from settings: refused\n", 20s)) << app.output();
  std::string banner;
  EXPECT_TRUE(test::wait_until([&] {
    banner = window.ask("document.querySelector('.save-banner')?.textContent");
    return banner.rfind("could not save settings: ", 0) == 0;
  })) << banner;
  EXPECT_EQ(read_test_file(settings_file), stored);

  std::filesystem::remove(data.path() / "settings.json.tmp");
  window.click(switch_in_row("24-hour time"));
  ASSERT_TRUE(app.wait_for_count("[pivra] command save_settings from settings: replied\n", 2, 20s)) << app.output();
  EXPECT_TRUE(test::wait_until([&] { return window.ask("document.querySelectorAll('.save-banner').length") == "0"; }));
  const std::string saved = read_test_file(settings_file);
  EXPECT_NE(saved.find("\"show_clock\": false"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"use_24h_clock\": true"), std::string::npos) << saved;
}

} // namespace
} // namespace pivra

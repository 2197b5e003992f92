// The settings window of pivra_app on a private virtual display, used with
// real pointer clicks (xdotool): showing it saves nothing; a theme card is
// stored and re-themes the island page; the launch-at-login switch writes and
// removes the autostart entry; a save that cannot be written shows the
// application's sentence in the banner, leaves settings.json as it was, and
// the next save that works clears the banner; links left in the data folder
// at the names older versions saved through lead nowhere. Developers: the API's address
// from api.json, a new token confirmed in the page's dialog with the keyboard
// (the old one refused, the new one shown), a recipe tried on the island, the
// API switched off but answering until the next start. About: the version, the
// tour sent to the island and a failed update check in words.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "app/main/e2e/api_stream.h"
#include "app/main/e2e/app_process.h"
#include "app/main/e2e/page_window.h"
#include "core/base/app_version.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::TempDir;
using e2e::kReport;

// The settings window's page, clicked where a person would click.
class SettingsWindow : public e2e::PageWindow {
 public:
  SettingsWindow(AppProcess& app, const test::XServer& display)
      : PageWindow(app, display, "settings", "^Pivra Settings$") {}

  // Below the island window, which covers the top of the screen and, until the
  // island lets clicks through, would take the clicks.
  bool find_window() { return PageWindow::find_window(std::pair(200, 420)); }

  // Clicks a sidebar entry and waits until its section shows.
  bool go_to(const std::string& section) {
    click("document.querySelector('.nav-entry[data-section=" + section + "]')");
    return test::wait_until([&] { return ask("document.querySelector('.section-view')?.dataset.section") == section; });
  }
};

std::string row_with_label(const std::string& label) {
  return "[...document.querySelectorAll('.settings-row')].find((r) => r.querySelector('.row-label').textContent === '" +
         label + "')";
}

std::string switch_in_row(const std::string& label) { return row_with_label(label) + ".querySelector('[role=switch]')"; }

std::string hint_of_row(const std::string& label) {
  return row_with_label(label) + ".querySelector('.row-hint').textContent";
}

// The button whose text is `text`, inside the elements `within` selects.
std::string button(const std::string& text, const std::string& within = "") {
  return "[...document.querySelectorAll('" + (within.empty() ? "" : within + " ") +
         "button')].find((b) => b.textContent.trim() === '" + text + "')";
}

// One application for the whole suite, started once: its set-up, with the
// pages and the local API, takes seconds. The tests run in their order here.
class SettingsWindowTest : public ::testing::Test {
 protected:
  struct Running {
    test::XServer display{test::XServer::Options{.width = 1280, .height = 1100}};
    TempDir data;
    TempDir runtime;
    TempFolder home;
    std::map<std::string, std::string> env;
    std::optional<AppProcess> app;
    std::optional<SettingsWindow> window;
    std::string failure;  // why the application or its window is not there
  };

  static void SetUpTestSuite() {
    running_ = new Running;
    Running& r = *running_;
    r.display.apply_to_process();
    r.env = e2e::app_env(r.data, r.runtime);
    r.env["HOME"] = r.home.path().string();
    r.env["XDG_CONFIG_HOME"] = (r.home.path() / "config").string();
    // Refused at once: nothing listens there.
    r.env["PIVRA_UPDATE_URL"] = "https://127.0.0.1:9/";
    // Links where saves of older versions put their temporary files.
    write_test_file(r.home / "outside.txt", "the user's own file");
    for (const char* name : {"settings.json.tmp", "api.json.tmp"}) {
      std::filesystem::create_symlink(r.home / "outside.txt", r.data.path() / name);
    }
    r.app.emplace(r.env);
    AppProcess& app = *r.app;
    if (!app.started() || !app.wait_for_output("[pivra] command get_settings from settings: replied\n", 90s) ||
        !app.wait_for_output("[pivra] command event:listen from settings: replied\n", 30s)) {
      r.failure = "the application did not start:\n" + app.output();
      return;
    }
    // A second start shows the settings window.
    AppProcess second(r.env);
    if (second.wait_for_exit(30s) != std::optional<int>(0) || !app.wait_for_output("[pivra] second start\n", 60s)) {
      r.failure = "a second start did not show the settings window:\n" + app.output();
      return;
    }
    r.window.emplace(app, r.display);
    if (!r.window->find_window()) r.failure = "no settings window";
  }

  static void TearDownTestSuite() {
    delete running_;
    running_ = nullptr;
  }

  void SetUp() override { ASSERT_TRUE(running_->failure.empty()) << running_->failure; }

  AppProcess& app() { return *running_->app; }
  SettingsWindow& window() { return *running_->window; }
  const std::filesystem::path& data_dir() { return running_->data.path(); }
  const std::filesystem::path& home_dir() { return running_->home.path(); }

  static Running* running_;
};

SettingsWindowTest::Running* SettingsWindowTest::running_ = nullptr;

TEST_F(SettingsWindowTest, ClicksStoreSettingsReThemeTheIslandAndReportFailedSaves) {
  AppProcess& app = this->app();
  SettingsWindow& window = this->window();
  const std::filesystem::path settings_file = data_dir() / "settings.json";
  const std::filesystem::path autostart_file = home_dir() / "config" / "autostart" / "pivra.desktop";

  // Showing the window saves nothing.
  EXPECT_EQ(window.ask("document.visibilityState"), "visible");
  EXPECT_EQ(app.output().find("command save_settings"), std::string::npos) << app.output();
  EXPECT_FALSE(std::filesystem::exists(settings_file));

  // A click on the Neon card stores the theme, and the island page takes it.
  ASSERT_TRUE(window.go_to("appearance"));
  window.click("document.querySelector('[data-theme-card=neon]')");
  ASSERT_TRUE(app.wait_for_output("[pivra] command save_settings from settings: replied\n", 20s)) << app.output();
  EXPECT_NE(read_test_file(settings_file).find("\"theme\": \"neon\""), std::string::npos);
  EXPECT_EQ(read_test_file(home_dir() / "outside.txt"), "the user's own file") << "nothing written through a link";
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(settings_file)));
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(data_dir() / "api.json")));
  ASSERT_TRUE(app.wait_for_output("[pivra] event settings-changed to island\n", 60s)) << app.output();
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

  // A folder standing where the file goes makes the save fail (whoever runs
  // the tests); the folder stays as it was.
  const std::string stored = read_test_file(settings_file);
  std::filesystem::remove(settings_file);
  std::filesystem::create_directories(settings_file / "in-the-way");
  window.click(switch_in_row("Show clock when idle"));
  ASSERT_TRUE(app.wait_for_output("[pivra] command save_settings from settings: refused\n", 20s)) << app.output();
  std::string banner;
  EXPECT_TRUE(test::wait_until([&] {
    banner = window.ask("document.querySelector('.save-banner')?.textContent");
    return banner.rfind("could not save settings: ", 0) == 0;
  })) << banner;
  EXPECT_TRUE(std::filesystem::is_directory(settings_file / "in-the-way"));

  std::filesystem::remove_all(settings_file);
  write_test_file(settings_file, stored);
  window.click(switch_in_row("24-hour time"));
  ASSERT_TRUE(app.wait_for_count("[pivra] command save_settings from settings: replied\n", 2, 20s)) << app.output();
  EXPECT_TRUE(test::wait_until([&] { return window.ask("document.querySelectorAll('.save-banner').length") == "0"; }));
  const std::string saved = read_test_file(settings_file);
  EXPECT_NE(saved.find("\"show_clock\": false"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"use_24h_clock\": true"), std::string::npos) << saved;
}


TEST_F(SettingsWindowTest, DevelopersRenewTheTokenTryARecipeAndKeepTheApiUntilTheNextStart) {
  AppProcess& app = this->app();
  SettingsWindow& window = this->window();
  ASSERT_TRUE(app.wait_for_output("[pivra] local API listening on http://127.0.0.1:", 60s)) << app.output();
  const std::optional<e2e::ApiFile> api = e2e::read_api_file(data_dir() / "api.json");
  ASSERT_TRUE(api);
  ASSERT_TRUE(window.go_to("developer"));
  const std::string listening = "Listening on 127.0.0.1:" + std::to_string(api->port);
  std::string status;
  EXPECT_TRUE(test::wait_until([&] { return (status = window.ask(hint_of_row("Status"))) == listening; })) << status;

  // A new token, confirmed with the keyboard in the page's own dialog.
  const std::string details_replied = "[pivra] command get_api_details from settings: replied\n";
  const std::size_t details_asked = app.occurrences(details_replied);
  ASSERT_TRUE(window.activate());
  window.click(button("New token"));
  ASSERT_TRUE(app.wait_for_output("[pivra] script dialog in settings\n", 20s)) << app.output();
  ASSERT_TRUE(window.press("Return"));
  ASSERT_TRUE(app.wait_for_output("[pivra] command regenerate_token from settings: replied\n", 20s)) << app.output();
  ASSERT_TRUE(app.wait_for_count(details_replied, details_asked + 1, 20s)) << app.output();
  const std::optional<e2e::ApiFile> renewed = e2e::read_api_file(data_dir() / "api.json");
  ASSERT_TRUE(renewed);
  EXPECT_NE(renewed->token, api->token);
  EXPECT_EQ(renewed->port, api->port);
  EXPECT_EQ(e2e::api_get(api->port, api->token, "/v1/activities").status, 401);
  EXPECT_EQ(e2e::api_get(api->port, renewed->token, "/v1/activities").status, 200);
  window.click(button("Show"));
  std::string shown;
  EXPECT_TRUE(test::wait_until([&] {
    return (shown = window.ask("document.querySelector('.token-box').textContent")) == renewed->token;
  })) << shown;

  // Try on the timer recipe shows its countdown on the island for 8 seconds.
  const std::string to_island = "[pivra] event activities to island\n";
  const std::size_t island_heard = app.occurrences(to_island);
  window.click(button("Try", "[data-recipe=timer]"));
  ASSERT_TRUE(app.wait_for_output("[pivra] command preview_recipe from settings: replied\n", 20s)) << app.output();
  EXPECT_TRUE(app.wait_for_count(to_island, island_heard + 1, 20s)) << app.output();
  const std::string listed = e2e::api_get(api->port, renewed->token, "/v1/activities").text;
  std::smatch card;
  ASSERT_TRUE(std::regex_search(
      listed, card,
      std::regex(R"re("id":"recipe\.timer","source":"recipe","title":"Stand-up"[^}]*"template":"countdown"[^}]*)re"
                 R"re("ends_at":(\d+),"expires_at":(\d+)[^}]*"created_at":(\d+))re")))
      << listed;
  const long long created = std::stoll(card[3]);
  EXPECT_NEAR(std::stoll(card[1]) - created, 600'000, 2'000);
  EXPECT_EQ(std::stoll(card[2]) - created, 8'000);
  EXPECT_TRUE(test::wait_until(
      [&] {
        const e2e::HttpAnswer now = e2e::api_get(api->port, renewed->token, "/v1/activities");
        return now.status == 200 && now.text.find("recipe.timer") == std::string::npos;
      },
      30s));

  // Switched off, the API keeps answering until the next start.
  const std::string saved = "[pivra] command save_settings from settings: replied\n";
  const std::size_t saves = app.occurrences(saved);
  window.click(switch_in_row("Enable local API"));
  ASSERT_TRUE(app.wait_for_count(saved, saves + 1, 20s)) << app.output();
  EXPECT_NE(read_test_file(data_dir() / "settings.json").find("\"api_enabled\": false"), std::string::npos);
  EXPECT_EQ(e2e::api_get(api->port, renewed->token, "/v1/activities").status, 200);
  EXPECT_EQ(window.ask(hint_of_row("Status")), listening);
}

TEST_F(SettingsWindowTest, AboutShowsTheVersionStartsTheTourAndChecksForUpdates) {
  AppProcess& app = this->app();
  SettingsWindow& window = this->window();
  ASSERT_TRUE(window.go_to("about"));
  EXPECT_EQ(window.ask(row_with_label("Version") + ".querySelector('.row-control').textContent"), kAppVersion);
  window.click(button("Show the tour again"));
  EXPECT_TRUE(app.wait_for_output("[pivra] event tour-start to island\n", 20s)) << app.output();

  // Nothing answers at the update address: the row says so in a sentence.
  window.click(button("Check now"));
  ASSERT_TRUE(app.wait_for_output("[pivra] command check_for_updates from settings: replied\n", 60s)) << app.output();
  std::string label;
  EXPECT_TRUE(test::wait_until([&] {
    label = window.ask("document.querySelectorAll('.settings-group')[1].querySelector('.row-label').textContent");
    return label.rfind("Could not check for updates: ", 0) == 0;
  })) << label;
}

} // namespace
} // namespace pivra

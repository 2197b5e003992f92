/*
 * Runs the whole set-up against a fake shell and real files, and checks the insertion of feature
 * steps on its own. The fixture writes a settings file for the case at hand, loads the records
 * from it and gives the shell one 1280 by 800 monitor. Its run method then executes the steps and
 * returns what they printed. Most checks read traces left in the fake shell, the data folder or
 * the fake app bar desktop, whose log fills after a delay and has to be waited for.
 */
#include "app/shell/setup_app.h"

#include <gtest/gtest.h>

#include "app/api/api_info.h"
#include "app/settings/settings_json.h"
#include "app/settings/temp_folder_for_test.h"
#include "app/shell/fake_appbar_desktop.h"
#include "app/shell/fatal_error.h"
#include "app/shell/shell_test_support.h"
#include "app/shell/tray_panel.h"
#include "app/store/expiry_task.h"
#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

// The state of the data folder when the records are loaded, which decides how the API step goes.
enum class Data { api_on, api_off, unusable_folder };

std::shared_ptr<ShellRecords> load_records(const TempFolder& folder, Data data) {
  if (data == Data::unusable_folder) {
    // A file stands where the data folder's parent goes; the settings then
    // take their defaults, which have the API on.
    write_test_file(folder / "blocker", "a file");
    return std::make_shared<ShellRecords>(load_shell_records(folder / "blocker" / "data"));
  }
  Settings settings;
  settings.api_enabled = data == Data::api_on;
  write_test_file(folder / "settings.json", settings_file_text(settings));
  return std::make_shared<ShellRecords>(load_shell_records(folder.path()));
}

// The folder comes before the records because the constructor loads them from it, and it is
// removed only after they are gone.
struct SetupFixture {
  TempFolder folder;
  test::FakeApp fake;
  std::shared_ptr<ShellRecords> records;

  explicit SetupFixture(Data data) : records(load_records(folder, data)) {
    // Port 0 lets the system choose a free port, so tests running side by side do not collide. The
    // real number is known only after the start.
    records->api_options.port = 0;
    fake.app->states().manage(records);
    Monitor screen;
    screen.name = "screen";
    screen.area = ScreenRect{0, 0, 1280, 800};
    screen.work_area = screen.area;
    fake.shell->monitor_list = std::vector<Monitor>{screen};
  }

  // What set-up writes on standard output.
  std::string run(Status* result = nullptr) {
    testing::internal::CaptureStdout();
    Status done = setup_app(fake.app, *records);
    std::string out = testing::internal::GetCapturedStdout();
    if (result) *result = done;
    return out;
  }
};

// Features find their place by these names. Renaming a step would send the steps meant to follow
// it to the end of the list without any error.
TEST(SetupApp, StepsRunInTheirOrder) {
  std::vector<std::string_view> names;
  for (const SetupStep& step : setup_steps()) names.push_back(step.name);
  EXPECT_EQ(names, (std::vector<std::string_view>{"change hooks", "expiry task", "local API", "stale app bar",
                                                   "fatal-error hook", "island", "island watcher", "tray icon"}));
}

TEST(SetupApp, FeatureStepsGoAfterTheirNamedStep) {
  // The steps carry no function, which is fine as long as they are only moved about and never run.
  auto step = [](std::string_view name) { return SetupStep{name, nullptr}; };
  struct Case {
    std::string_view after;
    std::vector<std::string_view> names;
  };
  const std::vector<Case> cases = {
      {"a", {"a", "x", "y", "b"}},
      {"b", {"a", "b", "x", "y"}},
      {"missing", {"a", "b", "x", "y"}},
  };
  for (const Case& c : cases) {
    std::vector<SetupStep> steps{step("a"), step("b")};
    insert_setup_steps(steps, c.after, {step("x"), step("y")});
    std::vector<std::string_view> names;
    for (const SetupStep& s : steps) names.push_back(s.name);
    EXPECT_EQ(names, c.names) << c.after;
  }
}

TEST(SetupApp, StartsTheApiWritesItsFileAndSaysWhereItListens) {
  SetupFixture s(Data::api_on);
  Status result;
  std::string out = s.run(&result);
  ASSERT_TRUE(result.ok()) << result.error().message;

  // The port is read from the file and then compared with the printed line and the running server,
  // so all three must agree.
  std::optional<ApiInfo> info = parse_api_info(read_test_file(s.folder / "api.json"));
  ASSERT_TRUE(info);
  EXPECT_EQ(out, "[pivra] local API listening on http://127.0.0.1:" + std::to_string(info->port) + "\n");
  // Held for the checks below, since the handle is shared under this lock.
  std::lock_guard lock(s.records->api->lock);
  ASSERT_TRUE(s.records->api->handle);
  EXPECT_EQ(s.records->api->handle->state->port, info->port);
}

TEST(SetupApp, WithTheApiOffNothingIsStartedOrWritten) {
  SetupFixture s(Data::api_off);
  // The step returns before it starts anything, so neither the line nor the file appears.
  EXPECT_EQ(s.run(), "");
  EXPECT_FALSE(std::filesystem::exists(s.folder / "api.json"));
  EXPECT_FALSE(s.records->api->handle);
}

TEST(SetupApp, AFailedApiIsReportedAndSetUpGoesOn) {
  SetupFixture s(Data::unusable_folder);
  // Standard error is captured here because the fixture's run captures only standard output.
  testing::internal::CaptureStderr();
  Status result;
  std::string out = s.run(&result);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(out, "");
  EXPECT_EQ(err.rfind("[pivra] could not start the local API: ", 0), 0u) << err;
  // One line break means one report, with nothing else written beside it.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_FALSE(s.records->api->handle);
  EXPECT_TRUE(s.fake.shell->tray_options);  // later steps ran
}

TEST(SetupApp, HooksTheStorePlacesAndShowsTheIslandAndMakesTheTrayIcon) {
  SetupFixture s(Data::api_off);
  s.fake.app->events().page_listen("island", "activities");
  s.run();

  EXPECT_TRUE(s.fake.app->states().get<ExpiryTask>());
  // 260 is (1280 - 760) / 2: an island 760 pixels wide, centred on the fixture's monitor.
  EXPECT_EQ(s.fake.shell->positions, (std::vector<test::FakeShell::Position>{{"island", 260, 0}}));
  EXPECT_TRUE(s.fake.shell->window_status("island").visible);
  EXPECT_TRUE(s.records->island->monitor().valid);
  ASSERT_TRUE(s.fake.shell->tray_options);
  EXPECT_EQ(s.fake.shell->tray_options->id, "pivra");
  EXPECT_EQ(s.fake.shell->tray_options->tooltip, "Pivra");

  // Follows one activity along the installed hook: the store publishes its list, the hook emits
  // it, and the shell delivers it to the listening page once its pending work has run.
  ActivityInput card;
  card.id = "a";
  card.title = "A";
  ASSERT_TRUE(s.records->activities->upsert(card, true).ok());
  s.fake.shell->run_pending();
  ASSERT_EQ(s.fake.shell->deliveries.size(), 1u);
  EXPECT_EQ(s.fake.shell->deliveries[0].event, "activities");

  // The tray icon's clicks reach the tray handler.
  TrayIconEvent left;
  // An event left at its defaults counts as the click that opens the settings window.
  s.fake.shell->tray_handler(left);
  EXPECT_TRUE(s.fake.shell->window_status("settings").visible);
}

TEST(SetupApp, WithoutAnIslandWindowPlacementIsSkipped) {
  SetupFixture s(Data::api_off);
  // The island step then returns early with a success, and the tray icon is still created after
  // it.
  s.fake.shell->windows.erase("island");
  Status result;
  s.run(&result);
  EXPECT_TRUE(result.ok());
  EXPECT_TRUE(s.fake.shell->positions.empty());
  EXPECT_TRUE(s.fake.shell->tray_options);
}

// A crashed run's lock file goes before the island is placed; the strip the
// placement then reserves is given back by any later fatal error, before the
// error is reported.
TEST(SetupApp, AStaleLockGoesAndAFatalErrorGivesTheReservedStripBack) {
  SetupFixture s(Data::api_off);
  Settings reserving = snapshot_settings(s.records->settings);
  reserving.appearance.reserve_space = true;
  // Stored before set-up runs, because the placement reads the setting from the records.
  ASSERT_TRUE(write_settings(s.records->settings, reserving));
  auto desktop = std::make_shared<test::FakeAppbarDesktop>();
  auto appbar = std::make_shared<Appbar>(desktop);
  s.fake.app->states().manage(appbar);
  write_test_file(s.folder / "appbar.lock", "123");

  std::vector<std::string> reported;
  // Put in place before set-up, so that the hook set-up installs finds this one as its predecessor
  // and passes the message on to it.
  FatalErrorHook original = swap_fatal_error_hook([&](std::string_view message) { reported.emplace_back(message); });
  s.run();
  // Restores the hook that was there before the test and hands back the chained one, which can
  // then be called directly without ending the process.
  FatalErrorHook installed = swap_fatal_error_hook(original);

  // One entry for removing the stale window 123 and four for reserving the new strip make five.
  ASSERT_TRUE(test::wait_until([&] { return desktop->log_size() >= 5; }));
  EXPECT_EQ(desktop->take_log(), (std::vector<std::string>{"remove 123", "create 11", "claim 11", "position 0,0,1280,46",
                                                           "guard 1 for 11"}));
  // The file now names the new strip's window, so a crash from here on could be cleaned up in the
  // same way.
  EXPECT_EQ(read_test_file(s.folder / "appbar.lock"), "11");

  installed("failed to start something: no threads");
  // Read without waiting: the hook must have removed the strip by the time it returns, since a
  // real fatal error leaves no time afterwards.
  EXPECT_EQ(desktop->take_log(), (std::vector<std::string>{"remove 11"}));
  EXPECT_FALSE(std::filesystem::exists(s.folder / "appbar.lock"));
  EXPECT_EQ(reported, (std::vector<std::string>{"failed to start something: no threads"}));
  appbar->quit();
  EXPECT_TRUE(test::wait_until([&] { return !appbar->thread_running(); }));
}

TEST(SetupApp, AFailedTrayIconEndsSetUpWithItsError) {
  SetupFixture s(Data::api_off);
  // The tray icon is the step whose error is handed back, so the shell's message must come out of
  // set-up unchanged.
  s.fake.shell->tray_failure = "no notification area";
  Status result;
  s.run(&result);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "no notification area");
}

} // namespace
} // namespace pivra

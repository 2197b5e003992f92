#include "app/shell/window_events.h"

#include <gtest/gtest.h>

#include "app/settings/temp_folder_for_test.h"
#include "app/shell/app_state.h"
#include "app/shell/fake_appbar_desktop.h"
#include "app/shell/shell_test_support.h"
#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

WindowEvent close_request(std::string label) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::close_requested;
  event.label = std::move(label);
  return event;
}

WindowEvent focus(std::string label, bool focused) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::focus_changed;
  event.label = std::move(label);
  event.focused = focused;
  return event;
}

TEST(WindowEvents, NoWindowClosesTheOthersHideAndTheIslandStaysAsItIs) {
  struct Case {
    const char* label;
    bool hidden;
  };
  for (const Case& c : {Case{"settings", true}, Case{"tray-menu", true}, Case{"draw", true}, Case{"island", false}}) {
    test::FakeApp fake;
    fake.shell->window_op(c.label, WindowOp::show);
    WindowEvent event = close_request(c.label);
    on_window_event(*fake.app, event);
    EXPECT_TRUE(event.prevent_close) << c.label;
    EXPECT_EQ(fake.shell->window_status(c.label).visible, !c.hidden) << c.label;
  }
}

TEST(WindowEvents, TheTrayPanelHidesWhenItLosesFocus) {
  test::FakeApp fake;
  for (const char* label : {"tray-menu", "settings", "island"}) fake.shell->window_op(label, WindowOp::show);
  WindowEvent gained = focus("tray-menu", true);
  on_window_event(*fake.app, gained);
  EXPECT_TRUE(fake.shell->window_status("tray-menu").visible);
  for (const char* label : {"settings", "island", "tray-menu"}) {
    WindowEvent lost = focus(label, false);
    on_window_event(*fake.app, lost);
  }
  EXPECT_FALSE(fake.shell->window_status("tray-menu").visible);
  EXPECT_TRUE(fake.shell->window_status("settings").visible);
  EXPECT_TRUE(fake.shell->window_status("island").visible);
}

TEST(RunEvents, ExitSetsTheQuittingFlagStopsTheLocalApiAndGivesTheStripBack) {
  TempFolder folder;
  test::FakeApp fake;
  StartupRecords records = load_startup_records(folder.path());
  fake.app->states().manage(records.state);
  ApiStartOptions options;
  options.port = 0;
  Result<StartedApi> started = start_api(records.state->activities, nullptr, folder / "api.json", options);
  ASSERT_TRUE(started.ok());
  records.state->api->handle = std::move(started->handle);

  auto desktop = std::make_shared<test::FakeAppbarDesktop>();
  auto appbar = std::make_shared<Appbar>(desktop);
  fake.app->states().manage(appbar);
  appbar->clean_up_stale_lock(folder / "appbar.lock");
  Settings reserving;
  reserving.appearance.reserve_space = true;
  records.state->island->set_monitor(PlacementMonitor{true, 1, 0, 0, 1280, 800});
  appbar->update(reserving, *records.state->island);
  ASSERT_TRUE(test::wait_until([&] { return desktop->log_size() >= 4; }));
  desktop->take_log();

  on_run_event(*fake.app, RunEvent{RunEvent::Kind::exit, 0});
  EXPECT_TRUE(app_quitting());
  EXPECT_FALSE(records.state->api->handle);
  EXPECT_TRUE(test::wait_until([&] { return !appbar->thread_running(); }));
  EXPECT_EQ(desktop->take_log(), (std::vector<std::string>{"remove 11", "stop guard 1", "destroy 11"}));
  EXPECT_FALSE(std::filesystem::exists(folder / "appbar.lock"));
}

} // namespace
} // namespace pivra

/*
 * Feeds hand-made window and run events to on_window_event and on_run_event and checks the fake
 * windows, the prevent_close answer and the order in which hooks ran. The window tests need only a
 * FakeApp; the exit test also puts real shell records and an Appbar over a fake desktop into the
 * app's states, where on_run_event looks them up. The quitting flag belongs to the process and is
 * never cleared, so it stays set after the first exit event.
 */
#include "app/shell/window_events.h"

#include <gtest/gtest.h>

#include "app/settings/temp_folder_for_test.h"
#include "app/shell/fake_appbar_desktop.h"
#include "app/shell/shell_records.h"
#include "app/shell/shell_test_support.h"
#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

// The handler answers by writing prevent_close into the event it is given, so a test that checks
// the answer keeps the event in a variable.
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
    // Shown first, so that a window found hidden afterwards was hidden by the close request.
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
  // All three lose the focus in the same way, which shows that the hiding depends on the label and
  // not on the event alone.
  for (const char* label : {"settings", "island", "tray-menu"}) {
    WindowEvent lost = focus(label, false);
    on_window_event(*fake.app, lost);
  }
  EXPECT_FALSE(fake.shell->window_status("tray-menu").visible);
  EXPECT_TRUE(fake.shell->window_status("settings").visible);
  EXPECT_TRUE(fake.shell->window_status("island").visible);
}

// A feature's hooks run for their window only: a close before the shell
// hides the window, a loss of focus, and the exit's in the order added.
TEST(WindowEvents, FeatureHooksRunForTheirWindowAndAtExit) {
  test::FakeApp fake;
  std::vector<std::string> ran;
  WindowEventHooks hooks;
  // The hook notes whether its window is still visible, which proves that it runs before the hide:
  // afterwards it would record "close, hidden".
  hooks.close_requested.push_back({"draw", [&](App& app) {
                                     ran.push_back(app.shell().window_status("draw").visible ? "close, shown"
                                                                                             : "close, hidden");
                                   }});
  hooks.focus_lost.push_back({"draw", [&](App&) { ran.push_back("focus lost"); }});
  hooks.exiting.push_back([&](App&) { ran.push_back("exit 1"); });
  hooks.exiting.push_back([&](App&) { ran.push_back("exit 2"); });
  fake.shell->window_op("draw", WindowOp::show);
  // The events are copied out of the list because its elements are const and the handler takes a
  // reference it may write to. Only the second and the last leave an entry: the settings events
  // match no hook, and gaining focus runs none.
  for (WindowEvent event : {close_request("settings"), close_request("draw"), focus("settings", false),
                            focus("draw", true), focus("draw", false)}) {
    on_window_event(*fake.app, event, hooks);
  }
  EXPECT_FALSE(fake.shell->window_status("draw").visible);
  // The exit handler passes over an appbar or shell records that are not in the states, so the
  // exiting hooks run without them.
  on_run_event(*fake.app, RunEvent{RunEvent::Kind::exit, 0}, hooks);
  EXPECT_EQ(ran, (std::vector<std::string>{"close, shown", "focus lost", "exit 1", "exit 2"}));
}

TEST(RunEvents, ExitSetsTheQuittingFlagStopsTheLocalApiAndGivesTheStripBack) {
  TempFolder folder;
  test::FakeApp fake;
  std::shared_ptr<ShellRecords> records = std::make_shared<ShellRecords>(load_shell_records(folder.path()));
  fake.app->states().manage(records);
  ApiStartOptions options;
  options.port = 0;
  Result<StartedApi> started = start_api(records->activities, nullptr, folder / "api.json", options);
  ASSERT_TRUE(started.ok());
  // The records now own the handle. On exit it is swapped out under the lock and destroyed after
  // the lock is released, which leaves the empty handle checked below.
  records->api->handle = std::move(started->handle);

  auto desktop = std::make_shared<test::FakeAppbarDesktop>();
  auto appbar = std::make_shared<Appbar>(desktop);
  fake.app->states().manage(appbar);
  appbar->clean_up_stale_lock(folder / "appbar.lock");
  Settings reserving;
  reserving.appearance.reserve_space = true;
  records->island->set_monitor(PlacementMonitor{true, 1, 0, 0, 1280, 800});
  appbar->update(reserving, *records->island);
  // The appbar works on a thread of its own, so the setup's entries are awaited and then taken
  // out; the later comparison sees only what the exit caused.
  ASSERT_TRUE(test::wait_until([&] { return desktop->log_size() >= 4; }));
  desktop->take_log();

  on_run_event(*fake.app, RunEvent{RunEvent::Kind::exit, 0});
  EXPECT_TRUE(app_quitting());
  EXPECT_FALSE(records->api->handle);
  // The thread's end is awaited before the log is read, so that no entry is still to come. The
  // comparison also fixes the order: remove comes before destroy.
  EXPECT_TRUE(test::wait_until([&] { return !appbar->thread_running(); }));
  EXPECT_EQ(desktop->take_log(), (std::vector<std::string>{"remove 11", "stop guard 1", "destroy 11"}));
  EXPECT_FALSE(std::filesystem::exists(folder / "appbar.lock"));
}

} // namespace
} // namespace pivra

/*
 * Calls the settings commands by name through the dispatcher, with a fake shell and real settings
 * files in a temporary folder. Each test builds a fixture that loads the records and registers the
 * commands, then checks what a call leaves behind: its reply, the stored record, the announced
 * events or the windows it moved. A save replies from a later turn of the windowing loop, so the
 * fixture's call keeps that loop turning until the reply is in.
 */
#include "app/shell/settings_commands.h"

#include <gtest/gtest.h>

#include "app/settings/settings_json.h"
#include "app/settings/temp_folder_for_test.h"
#include "app/shell/dispatch.h"
#include "app/shell/fake_appbar_desktop.h"
#include "app/shell/shell_records.h"
#include "app/shell/shell_test_support.h"
#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

struct SettingsCommands {
  // Declared first and so destroyed last: the folder outlives the application and the records that
  // write into it.
  TempFolder folder;
  test::FakeApp fake;
  CommandTable table;
  std::shared_ptr<ShellRecords> state;
  std::vector<std::string> heard;  // in-process "settings-changed" listener

  // A test that needs a prepared or unusable data folder passes its own path; otherwise the
  // fixture's empty folder is used. The listener captures this, so a fixture must stay where it
  // was built.
  explicit SettingsCommands(std::filesystem::path data_dir = {}) {
    if (data_dir.empty()) data_dir = folder.path();
    state = std::make_shared<ShellRecords>(load_shell_records(data_dir));
    fake.app->states().manage(state);
    register_settings_commands(table);
    fake.app->events().page_listen("island", "settings-changed");
    fake.app->events().listen("settings-changed", [this](const std::string& payload) { heard.push_back(payload); });
  }

  // Returns the reply of one command, whichever way it was registered. A deferred save answers
  // through a task posted to the shell, so the loop has to run before the reply can exist; the
  // last run_pending lets deliveries still waiting in the shell arrive before the test counts
  // them.
  CommandResult call(const std::string& name, Json args = Json::object()) {
    std::optional<CommandResult> reply;
    EXPECT_TRUE(invoke_handler(fake.app, table, name, std::move(args), "settings",
                               [&](CommandResult r) { reply = std::move(r); }));
    EXPECT_TRUE(fake.shell->run_until([&] { return reply.has_value(); }));
    fake.shell->run_pending();
    return std::move(*reply);
  }
};

TEST(SettingsCommands, GetSettingsRepliesWithThePageForm) {
  SettingsCommands c;
  // An argument the command does not read is no reason for a refusal.
  CommandResult reply = c.call("get_settings", Json{{"unused", 1}});
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply.value().json, settings_to_json(snapshot_settings(c.state->settings)));
}

TEST(SettingsCommands, SaveRepliesAndAnnouncesTheStoredRecordNotTheArgument) {
  SettingsCommands c;
  Settings sent;
  sent.accent = "red";
  // Flipped from its default, so that the checks below can tell a stored record from an untouched
  // one.
  sent.show_clock = !sent.show_clock;
  CommandResult reply = c.call("save_settings", Json{{"settings", settings_to_value(sent)}});
  ASSERT_TRUE(reply.ok()) << reply.error().sentence;

  Settings expected = sent;
  // "red" is not kept as an accent: normalisation puts "#8b7bff" in its place and leaves
  // show_clock as sent.
  expected.accent = "#8b7bff";
  EXPECT_EQ(snapshot_settings(c.state->settings).accent, "#8b7bff");
  EXPECT_EQ(reply.value().json, settings_to_json(snapshot_settings(c.state->settings)));
  EXPECT_EQ(Json::parse(reply.value().json)["show_clock"], expected.show_clock);
  ASSERT_EQ(c.fake.shell->deliveries.size(), 1u);
  // The page, the in-process listener and the caller must all get the same text, made from the
  // stored record.
  EXPECT_EQ(c.fake.shell->deliveries[0].payload, reply.value().json);
  EXPECT_EQ(c.heard, std::vector<std::string>{reply.value().json});
  EXPECT_EQ(read_test_file(c.folder / "settings.json"), settings_file_text(snapshot_settings(c.state->settings)));
}

TEST(SettingsCommands, SavePlacesTheIslandOnTheStoredMonitor) {
  SettingsCommands c;
  Monitor first;
  first.name = "DP-1";
  first.area = ScreenRect{0, 0, 1920, 1080};
  Monitor second = first;
  second.name = "DP-2";
  second.area = ScreenRect{1920, 0, 1920, 1080};
  c.fake.shell->monitor_list = std::vector<Monitor>{first, second};
  c.fake.shell->primary = first;
  Settings sent;
  sent.monitor = "DP-2";
  ASSERT_TRUE(c.call("save_settings", Json{{"settings", settings_to_value(sent)}}).ok());
  // The second monitor starts at x 1920, and 2500 is 1920 + 580. With 580 pixels on either side of
  // a 1920-pixel monitor, the island is centred with a width of 760.
  EXPECT_EQ(c.fake.shell->positions, (std::vector<test::FakeShell::Position>{{"island", 2500, 0}}));
  EXPECT_EQ(c.state->island->monitor().x, 1920);

  // Saves that leave every placement setting alone do not move the island; each of those does.
  sent.appearance.glow = 40;
  sent.show_clock = !sent.show_clock;
  ASSERT_TRUE(c.call("save_settings", Json{{"settings", settings_to_value(sent)}}).ok());
  EXPECT_EQ(c.fake.shell->positions.size(), 1u);
  const std::vector<std::function<void(Settings&)>> placement_changes = {
      [](Settings& s) { s.monitor = "DP-1"; },
      [](Settings& s) { s.appearance.follow_cursor = true; },
      [](Settings& s) { s.size = IslandSize::large; },
      [](Settings& s) { s.top_offset = 30; },
  };
  // The changes pile up in one record, so each save differs from the one before it in a single
  // placement setting. One placement from the first save and four from here make the 5 expected
  // below.
  for (const auto& change : placement_changes) {
    change(sent);
    ASSERT_TRUE(c.call("save_settings", Json{{"settings", settings_to_value(sent)}}).ok());
  }
  EXPECT_EQ(c.fake.shell->positions.size(), 5u);
}

TEST(SettingsCommands, SaveLetsTheReservedStripFollowItsSettings) {
  SettingsCommands c;
  auto desktop = std::make_shared<test::FakeAppbarDesktop>();
  auto appbar = std::make_shared<Appbar>(desktop);
  c.fake.app->states().manage(appbar);
  // The strip is laid out on the island's recorded monitor. No placement runs in this test to
  // record one, so it is set by hand.
  c.state->island->set_monitor(PlacementMonitor{true, 1, 0, 0, 1280, 800});
  // Starts from the stored record, so that only the given change differs. The strip's desktop
  // calls can come after the reply, hence the wait for the expected number of entries; taking the
  // log empties it, so each expectation lists the calls of its own save.
  const auto save = [&](const std::function<void(Settings&)>& change, std::size_t entries) {
    Settings s = snapshot_settings(c.state->settings);
    change(s);
    EXPECT_TRUE(c.call("save_settings", Json{{"settings", settings_to_value(s)}}).ok());
    EXPECT_TRUE(test::wait_until([&] { return desktop->log_size() >= entries; }));
    return desktop->take_log();
  };
  EXPECT_EQ(save([](Settings& s) { s.appearance.reserve_space = true; }, 4),
            (std::vector<std::string>{"create 11", "claim 11", "position 0,0,1280,46", "guard 1 for 11"}));
  // Only the height changes, from 46 to 40, so the window already claimed is positioned again and
  // none is created.
  EXPECT_EQ(save([](Settings& s) { s.appearance.shape = IslandShape::notch; }, 1),
            (std::vector<std::string>{"position 0,0,1280,40"}));
  EXPECT_EQ(save([](Settings& s) { s.appearance.reserve_space = false; }, 2),
            (std::vector<std::string>{"remove 11", "stop guard 1"}));
  EXPECT_TRUE(c.fake.shell->positions.empty()) << "none of these moves the island";
  appbar->quit();
  EXPECT_TRUE(test::wait_until([&] { return !appbar->thread_running(); }));
}

TEST(SettingsCommands, SaveRefusesMissingOrUnreadableSettingsWithoutWriting) {
  SettingsCommands c;
  Json wrong_type = settings_to_value(Settings{});
  wrong_type["show_clock"] = "yes";
  // The four ways to fail: no argument, a null one, one that is not an object, and an object with
  // a field of the wrong type. Each is refused before the settings writer is reached.
  const std::vector<Json> bad = {Json::object(), Json{{"settings", nullptr}}, Json{{"settings", "text"}},
                                 Json{{"settings", wrong_type}}};
  for (const Json& args : bad) {
    CommandResult reply = c.call("save_settings", args);
    ASSERT_FALSE(reply.ok()) << args.dump();
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the reader's own wording free.
    EXPECT_EQ(reply.error().sentence.rfind("invalid argument \"settings\" for command \"save_settings\": ", 0), 0u)
        << reply.error().sentence;
  }
  EXPECT_FALSE(std::filesystem::exists(c.folder / "settings.json"));
  EXPECT_TRUE(c.fake.shell->deliveries.empty());
  EXPECT_TRUE(c.heard.empty());
}

TEST(SettingsCommands, FailedSaveKeepsTheRecordAndSendsNoEvent) {
  TempFolder folder;
  // The data folder would have to lie beneath a plain file, so it cannot be created and the write
  // fails whatever rights the test runs with.
  write_test_file(folder / "blocker", "a file where a folder should be");
  SettingsCommands c(folder / "blocker" / "data");
  Settings before = snapshot_settings(c.state->settings);
  Settings sent;
  sent.show_clock = !before.show_clock;
  CommandResult reply = c.call("save_settings", Json{{"settings", settings_to_value(sent)}});
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().sentence.rfind("could not save settings: ", 0), 0u) << reply.error().sentence;
  // The record in memory must not run ahead of the file: after a failed write it still holds the
  // old value.
  EXPECT_EQ(snapshot_settings(c.state->settings).show_clock, before.show_clock);
  EXPECT_TRUE(c.heard.empty());
  EXPECT_TRUE(c.fake.shell->positions.empty());  // the island is not placed again
}

TEST(SettingsCommands, FinishTourSavesOnceAndAnnouncesOnce) {
  TempFolder folder;
  Settings first_run;
  first_run.tour_done = false;
  // Written before the fixture is built, because the records are loaded in its constructor.
  write_test_file(folder / "settings.json", settings_file_text(first_run));
  SettingsCommands c(folder.path());
  ASSERT_FALSE(snapshot_settings(c.state->settings).tour_done);

  EXPECT_EQ(c.call("finish_tour").value().json, "null");
  // The second call finds tour_done already set and replies before it writes or announces, which
  // keeps the count at one.
  EXPECT_EQ(c.call("finish_tour").value().json, "null");
  EXPECT_TRUE(snapshot_settings(c.state->settings).tour_done);
  EXPECT_EQ(c.heard.size(), 1u);
}

TEST(SettingsCommands, TheBackdropIsNeverGlassOnThisDesktop) {
  SettingsCommands c;
  EXPECT_EQ(c.call("settings_glass").value().json, "false");
}

TEST(SettingsCommands, ShowTourAndOpenSettingsActOnTheirWindows) {
  SettingsCommands c;
  // The fixture makes the island page listen only for "settings-changed", so this test adds the
  // tour's event itself.
  c.fake.app->events().page_listen("island", "tour-start");
  EXPECT_EQ(c.call("show_tour").value().json, "null");
  EXPECT_EQ(c.call("open_settings").value().json, "null");
  EXPECT_EQ(c.fake.shell->deliveries, (std::vector<test::Delivery>{{"island", "tour-start", "null"}}));
  EXPECT_TRUE(c.fake.shell->window_status("settings").visible);
}

} // namespace
} // namespace pivra

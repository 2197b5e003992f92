/*
 * Sends tray_menu_action through the command table to the in-memory shell, then looks at the
 * windows, the exit code, the delivered events and the activity store. The fixture takes a test's
 * feature rows and adds shell records loaded from a temporary folder.
 */
#include "app/shell/tray_commands.h"

#include <thread>

#include <gtest/gtest.h>

#include "app/settings/temp_folder_for_test.h"
#include "app/shell/shell_records.h"
#include "app/shell/tray_test_support.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

struct TrayCommands : test::TrayPanel {
  TempFolder folder;
  // Has to stay below `folder`, whose path its initialiser reads.
  std::shared_ptr<ShellRecords> records = std::make_shared<ShellRecords>(load_shell_records(folder.path()));

  explicit TrayCommands(TrayActions actions = {}) : TrayPanel(std::move(actions)) {
    // The command looks the records up by type, so they are managed before a test can act.
    fake.app->states().manage(records);
  }
};

TEST(TrayMenuAction, QuitEndsTheLoopWithZeroAfterHidingThePanel) {
  TrayCommands t;
  t.act("quit");
  EXPECT_FALSE(t.visible("tray-menu"));
  EXPECT_EQ(t.fake.shell->exit_code, 0);
}

TEST(TrayMenuAction, SettingsTourAndDemoDoTheirWork) {
  TrayCommands t;
  // Registered before the action, so that the event has a listening page when it is emitted.
  t.fake.app->events().page_listen("island", "tour-start");
  t.act("settings");
  EXPECT_TRUE(t.visible("settings"));
  t.act("tour");
  EXPECT_EQ(t.fake.shell->deliveries, (std::vector<test::Delivery>{{"island", "tour-start", "null"}}));
  t.act("demo");
  // The demo's activity may arrive after the command has replied, so the test polls: up to 6000
  // sleeps of 5 ms, about 30 seconds.
  for (int i = 0; i < 6000 && t.records->activities->list().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(t.records->activities->list().empty());
  EXPECT_EQ(t.records->activities->list().front().source, "demo");
}

// A feature's row runs once the panel is hidden; the shell's own names keep
// their meaning, and other names only hide the panel.
TEST(TrayMenuAction, AFeaturesRowRunsAfterThePanelHides) {
  std::vector<std::string> ran;
  TrayActions actions;
  auto row = [&ran](std::string name) {
    return [&ran, name](App& app) {
      // Checked inside the row, because once the command has returned the panel would be hidden
      // whichever came first.
      EXPECT_FALSE(app.shell().window_status("tray-menu").visible) << name;
      ran.push_back(name);
    };
  };
  ASSERT_TRUE(actions.add("ring", row("ring")));
  ASSERT_FALSE(actions.add("ring", row("second ring")));
  // Accepted, since TrayActions knows nothing of the built-in names; the command's own branch
  // still wins when it runs.
  ASSERT_TRUE(actions.add("quit", row("feature quit")));
  TrayCommands t(std::move(actions));
  for (const char* action : {"ring", "close", "quit"}) {
    // Shown again each time, as the previous action hid it; otherwise the check in the row would
    // pass without a hide.
    t.fake.shell->window_op("tray-menu", WindowOp::show);
    t.act(action);
  }
  EXPECT_EQ(ran, std::vector<std::string>{"ring"});
  EXPECT_EQ(t.fake.shell->exit_code, 0);
}

TEST(TrayMenuAction, AMissingActionIsRefused) {
  TrayCommands t;
  // Called directly with an empty object, so that the "action" key is really absent.
  CommandResult reply = test::call_sync(t.fake.app, t.table, "tray_menu_action", Json::object(), "tray-menu");
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().sentence,
            "invalid argument \"action\" for command \"tray_menu_action\": missing required key");
}

} // namespace
} // namespace pivra

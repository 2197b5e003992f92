#include "app/shell/tray_commands.h"

#include <thread>

#include <gtest/gtest.h>

#include "app/settings/temp_folder_for_test.h"
#include "app/shell/app_state.h"
#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

struct TrayCommands {
  TempFolder folder;
  test::FakeApp fake;
  CommandTable table;
  StartupRecords records = load_startup_records(folder.path());

  TrayCommands() {
    fake.app->states().manage(records.state);
    register_tray_commands(table);
    fake.shell->window_op("tray-menu", WindowOp::show);
    fake.shell->ops.clear();
  }

  void act(const std::string& action) {
    CommandResult reply = test::call_sync(fake.app, table, "tray_menu_action", Json{{"action", action}}, "tray-menu");
    ASSERT_TRUE(reply.ok()) << reply.error().sentence;
    EXPECT_EQ(reply.value().json, "null");
    fake.shell->run_pending();
  }
  bool visible(const char* label) { return fake.shell->window_status(label).visible; }
};

TEST(TrayMenuAction, QuitEndsTheLoopWithZeroAfterHidingThePanel) {
  TrayCommands t;
  t.act("quit");
  EXPECT_FALSE(t.visible("tray-menu"));
  EXPECT_EQ(t.fake.shell->exit_code, 0);
}

TEST(TrayMenuAction, EveryActionHidesThePanelFirst) {
  const std::vector<std::string> actions = {"close", "settings", "tour", "demo", "summary", "focus_start",
                                            "focus_stop", "phone_ring", "phone_send_clipboard", "Quit"};
  for (const std::string& action : actions) {
    TrayCommands t;
    t.act(action);
    EXPECT_FALSE(t.visible("tray-menu")) << action;
    EXPECT_FALSE(t.fake.shell->exit_code) << action;
  }
}

TEST(TrayMenuAction, SettingsTourAndDemoDoTheirWork) {
  TrayCommands t;
  t.fake.app->events().page_listen("island", "tour-start");
  t.act("settings");
  EXPECT_TRUE(t.visible("settings"));
  t.act("tour");
  EXPECT_EQ(t.fake.shell->deliveries, (std::vector<test::Delivery>{{"island", "tour-start", "null"}}));
  t.act("demo");
  for (int i = 0; i < 6000 && t.records.state->activities->list().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(t.records.state->activities->list().empty());
  EXPECT_EQ(t.records.state->activities->list().front().source, "demo");
}

TEST(TrayMenuAction, ThePhoneActionsShowTheirFailuresAsNotes) {
  TrayCommands t;
  auto note = [&] { return t.records.state->activities->get("pivra.phone.note.problem"); };
  t.act("phone_ring");
  for (int i = 0; i < 2000 && !note(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(note());
  EXPECT_EQ(note()->title, "Couldn't ring your phone");
  t.records.state->activities->remove("pivra.phone.note.problem", RemovalReason::deleted);
  t.act("phone_send_clipboard");
  for (int i = 0; i < 2000 && !note(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(note());
  EXPECT_EQ(note()->title, "Nothing sent to the phone");
  EXPECT_EQ(note()->subtitle, "The clipboard has no text to send.");
}

TEST(TrayMenuAction, SummaryShowsTodaysScreenTime) {
  TrayCommands t;
  t.act("summary");
  const std::vector<Activity> cards = t.records.state->activities->list();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].id, "pivra.usage-summary");
  EXPECT_EQ(cards[0].title, "Today: <1m on screen");
  EXPECT_EQ(cards[0].subtitle, "Nothing recorded yet today");
}

TEST(TrayMenuAction, AMissingActionIsRefused) {
  TrayCommands t;
  CommandResult reply = test::call_sync(t.fake.app, t.table, "tray_menu_action", Json::object(), "tray-menu");
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().sentence,
            "invalid argument \"action\" for command \"tray_menu_action\": missing required key");
}

} // namespace
} // namespace pivra

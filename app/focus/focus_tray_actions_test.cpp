/*
 * Presses the registered rows through a fake tray panel and checks what each leaves behind: a card
 * in the store, a session on the coach, or just a hidden panel. The last test leaves FocusRecords
 * out of the app's states, so the handlers find no coach.
 */
#include "app/focus/focus_tray_actions.h"

#include <gtest/gtest.h>

#include "app/focus/focus_records.h"
#include "app/focus/focus_test_support.h"
#include "app/shell/shell_records.h"
#include "app/shell/tray_test_support.h"

namespace pivra {
namespace {

TrayActions focus_rows() {
  TrayActions actions;
  register_focus_tray_actions(actions);
  return actions;
}

struct FocusTray : test::FocusWorld, test::TrayPanel {
  FocusTray() : TrayPanel(focus_rows()) {
    fake.app->states().manage(std::make_shared<ShellRecords>(load_shell_records(data.path())));
    fake.app->states().manage(std::make_shared<FocusRecords>(FocusRecords{coach}));
  }
};

TEST(FocusTrayActions, SummaryShowsTodaysScreenTime) {
  FocusTray t;
  t.act("summary");
  const std::vector<Activity> cards = t.store->list();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].id, "pivra.usage-summary");
  EXPECT_EQ(cards[0].title, "Today: <1m on screen");
  EXPECT_EQ(cards[0].subtitle, "Nothing recorded yet today");
}

TEST(FocusTrayActions, StartAndStopASessionOnTheCoach) {
  FocusTray t;
  t.act("focus_start");
  EXPECT_FALSE(t.visible("tray-menu"));
  // Fatal on failure, since the check after focus_stop would also pass had no session begun.
  ASSERT_TRUE(t.coach->current_focus_session());
  t.act("focus_stop");
  EXPECT_FALSE(t.coach->current_focus_session());
}

TEST(FocusTrayActions, WithoutACoachTheyOnlyHideThePanel) {
  test::TrayPanel t(focus_rows());
  TempFolder folder;
  t.fake.app->states().manage(std::make_shared<ShellRecords>(load_shell_records(folder.path())));
  for (const char* action : {"focus_start", "focus_stop", "summary"}) {
    // Shown again before every press, because the previous one hid the panel and the check below
    // would otherwise pass by itself.
    t.fake.shell->window_op("tray-menu", WindowOp::show);
    t.act(action);
    EXPECT_FALSE(t.visible("tray-menu")) << action;
  }
}

} // namespace
} // namespace pivra

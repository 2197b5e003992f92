/*
 * Checks the assembled set-up list and tray rows with start-up records loaded from an empty
 * temporary folder. The steps are compared by name and not run. Each tray action gets a folder and
 * panel of its own, so none sees what an earlier one left.
 */
#include "app/main/program_parts.h"

#include <gtest/gtest.h>

#include "app/settings/temp_folder_for_test.h"
#include "app/shell/tray_test_support.h"

namespace pivra {
namespace {

TEST(ProgramParts, SetUpStepsRunInTheirOrder) {
  TempFolder folder;
  std::vector<std::string_view> names;
  // The views outlive the steps, so a step's name must point at text that lasts, not at a string
  // the step owns.
  for (const SetupStep& step : program_setup_steps(load_startup_records(folder.path()))) names.push_back(step.name);
  EXPECT_EQ(names, (std::vector<std::string_view>{
                       "installer handle", "change hooks", "expiry task", "local API", "stale app bar",
                       "fatal-error hook", "island", "island watcher", "tray icon", "sound", "providers", "tools",
                       "snip tools", "system monitor", "weather service", "global shortcut", "lyrics cache", "notes",
                       "memos", "phone hooks", "shelf", "phone tasks", "focus tracker", "clipboard history",
                       "updates"}));
}

TEST(ProgramParts, EveryTrayActionHidesThePanelFirst) {
  const std::vector<std::string> actions = {"close", "settings", "tour", "demo", "summary", "focus_start",
                                            "focus_stop", "phone_ring", "phone_send_clipboard", "Quit"};
  for (const std::string& action : actions) {
    TempFolder folder;
    test::TrayPanel t(program_tray_actions());
    manage_app_state(t.fake.app->states(), load_startup_records(folder.path()));
    t.act(action);
    EXPECT_FALSE(t.visible("tray-menu")) << action;
    // Holds for "Quit" too: right after the press the panel is hidden and no exit code is set yet.
    EXPECT_FALSE(t.fake.shell->exit_code) << action;
  }
}

} // namespace
} // namespace pivra

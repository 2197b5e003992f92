/*
 * Collects the features' registrations into the tables that start-up hands to the shell. Each
 * public function fills a fresh table and returns it by value, so callers share nothing through
 * them. The tray rows reach the shell inside the command table, because program_commands asks for
 * them itself. Only the set-up steps are tied to the application's state, and with_part lets one
 * AppState serve steps that each ask for a narrower kind of record.
 */
#include "app/main/program_parts.h"

#include "app/agents/agent_commands.h"
#include "app/cli_tool/cli_tool_commands.h"
#include "app/cli_tool/cli_tool_location.h"
#include "app/clipboard/clipboard_commands.h"
#include "app/drawing/drawing_commands.h"
#include "app/focus/focus_commands.h"
#include "app/focus/focus_setup.h"
#include "app/focus/focus_tray_actions.h"
#include "app/hotkey/hotkey_commands.h"
#include "app/hotkey/hotkey_setup.h"
#include "app/memos/memo_commands.h"
#include "app/notes/notes_commands.h"
#include "app/phone/phone_commands.h"
#include "app/phone/phone_setup.h"
#include "app/phone/phone_tray_actions.h"
#include "app/providers/lyrics/lyrics_commands.h"
#include "app/providers/mixer/mixer_commands.h"
#include "app/providers/provider_commands.h"
#include "app/providers/provider_setup.h"
#include "app/providers/sysmon/sysmon_commands.h"
#include "app/providers/weather/weather_commands.h"
#include "app/quick/quick_commands.h"
#include "app/quick/snip_tools_setup.h"
#include "app/screenshots/screenshot_commands.h"
#include "app/shelf/shelf_commands.h"
#include "app/shell/activity_commands.h"
#include "app/shell/api_commands.h"
#include "app/shell/autostart_commands.h"
#include "app/shell/island_commands.h"
#include "app/shell/settings_commands.h"
#include "app/shell/tray_commands.h"
#include "app/tools/currency_commands.h"
#include "app/tools/tools_commands.h"
#include "app/updates/update_commands.h"
#include "app/updates/update_setup.h"

namespace pivra {
namespace {

// A feature's step over the frame's records and its own part of the state.
template <class Part>
std::function<Status(const AppHandle&, const ShellRecords&)> with_part(
    std::shared_ptr<AppState> state, Status (*step)(const AppHandle&, const ShellRecords&, const Part&)) {
  // The closure owns a share of the state, so the records are there whenever the shell gets to the
  // step. Passing *state compiles only when AppState converts to const Part&, so a step that asks
  // for records the state does not offer is refused at build time.
  return [state = std::move(state), step](const AppHandle& app, const ShellRecords& records) {
    return step(app, records, *state);
  };
}

// Gives the shortcut's set-up the two-argument shape of a step that needs no part of the state;
// its Status goes back unchanged.
Status start_global_shortcut(const AppHandle& app, const ShellRecords& records) {
  return setup_global_shortcut(app, records);
}

} // namespace

// A feature's commands can be called from the shell only once its registration is in this list, as
// app_main installs this one table as the invoke handler.
CommandTable program_commands() {
  CommandTable table;
  register_activity_commands(table);
  register_settings_commands(table);
  register_island_commands(table);
  register_tray_commands(table, program_tray_actions());
  register_api_commands(table);
  register_autostart_commands(table);
  register_update_commands(table);
  register_hotkey_commands(table);
  register_phone_commands(table);
  register_clipboard_commands(table);
  register_provider_commands(table);
  register_sysmon_commands(table);
  register_weather_commands(table);
  register_focus_commands(table);
  // The lookup itself is passed here and to the agents' commands, not its result, so the tool's
  // path is not resolved while the table is built.
  register_cli_tool_commands(table, cli_exe_path);
  register_agent_commands(table, cli_exe_path);
  register_lyrics_commands(table);
  register_mixer_commands(table);
  register_shelf_commands(table);
  register_notes_commands(table);
  register_tools_commands(table);
  register_quick_commands(table);
  register_screenshot_commands(table);
  register_currency_commands(table);
  register_memo_commands(table);
  register_drawing_commands(table);
  return table;
}

// Apart from the command table, the tests build a panel straight from these rows, so they have to
// be complete without any other registration.
TrayActions program_tray_actions() {
  TrayActions actions;
  register_focus_tray_actions(actions);
  register_phone_tray_actions(actions);
  return actions;
}

// app_main gives the result to both the window-event and the run-event handler, so what a feature
// registers here is at hand in either.
WindowEventHooks program_window_hooks() {
  WindowEventHooks hooks;
  register_drawing_window_hooks(hooks);
  register_focus_window_hooks(hooks);
  register_clipboard_window_hooks(hooks);
  register_memo_window_hooks(hooks);
  return hooks;
}

// The list's order is the order in which the steps run. The installer handle comes first, the
// shell's own eight steps follow, and the sixteen features' steps go in after the tray icon, which
// makes 1 + 8 + 16 = 25.
std::vector<SetupStep> program_setup_steps(const std::shared_ptr<AppState>& state) {
  // The installer launch gets the application handle first of all.
  std::vector<SetupStep> steps{{kInstallerSetupStep, with_part<UpdateRecords>(state, store_installer_handle)}};
  // The tray icon's step has to be among these, because the insertion below looks for it by name.
  for (SetupStep& step : setup_steps()) steps.push_back(std::move(step));
  // Keep dependent steps in sequence when adding one: the phone hooks are stored before the phone
  // tasks start, and updates start last, long after the installer handle was stored. Steps wrapped
  // in with_part get their records from the state; the others work from the application handle and
  // the shell's records alone.
  insert_setup_steps(steps, kTrayIconSetupStep,
                     {
                         {kSoundSetupStep, start_sound_step},
                         {kProvidersSetupStep, with_part<ProviderRecords>(state, start_provider_threads)},
                         {kToolsSetupStep, start_tools},
                         {kSnipToolsSetupStep, start_snip_tools},
                         {kSysmonSetupStep, register_sys_monitor},
                         {kWeatherSetupStep, register_weather_service},
                         {kHotkeySetupStep, start_global_shortcut},
                         {kLyricsSetupStep, load_lyrics_cache_step},
                         {kNotesSetupStep, start_notes},
                         {kMemoSetupStep, start_memos},
                         {kPhoneHooksSetupStep, with_part<PhoneRecords>(state, store_phone_hooks)},
                         {kShelfSetupStep, start_shelf},
                         {kPhoneTasksSetupStep, with_part<PhoneRecords>(state, start_phone_tasks)},
                         {kFocusSetupStep, with_part<FocusRecords>(state, start_focus_tracker)},
                         {kClipboardSetupStep, start_clipboard_history},
                         {kUpdatesSetupStep, with_part<UpdateRecords>(state, start_updates)},
                     });
  return steps;
}

} // namespace pivra

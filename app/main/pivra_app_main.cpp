// pivra_app: the desktop application.

#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/base/allocator_tuning.h"
#include "app/agents/agent_commands.h"
#include "app/cli_tool/cli_on_path.h"
#include "app/cli_tool/cli_tool_commands.h"
#include "app/focus/focus_commands.h"
#include "app/focus/focus_setup.h"
#include "app/hotkey/hotkey_commands.h"
#include "app/hotkey/hotkey_setup.h"
#include "app/main/command_line.h"
#include "app/main/install_switches.h"
#include "app/clipboard/clipboard_commands.h"
#include "app/clipboard/clipboard_text.h"
#include "app/clipboard/system_clipboard.h"
#include "app/ocr/one_openmp_thread.h"
#include "app/drawing/drawing_commands.h"
#include "app/phone/phone_commands.h"
#include "app/memos/memo_commands.h"
#include "app/notes/notes_commands.h"
#include "app/quick/quick_commands.h"
#include "app/quick/snip_tools_setup.h"
#include "app/screenshots/screenshot_commands.h"
#include "app/shelf/shelf_commands.h"
#include "app/tools/tools_commands.h"
#include "app/http/http_agent.h"
#include "app/platform/appbar_guard_process.h"
#include "app/platform/gtk_shell.h"
#include "app/platform/x11_appbar.h"
#include "app/platform/x11_change_waiter.h"
#include "app/platform/x11_desktop_probe.h"
#include "app/web/app_identity.h"
#include "core/base/named_thread.h"
#include "app/providers/lyrics/lyrics_commands.h"
#include "app/providers/mixer/mixer_commands.h"
#include "app/providers/provider_commands.h"
#include "app/providers/provider_setup.h"
#include "app/providers/sysmon/sysmon_commands.h"
#include "app/providers/weather/weather_commands.h"
#include "app/providers/start_providers.h"
#include "app/shell/activity_commands.h"
#include "app/shell/api_commands.h"
#include "app/shell/app_state.h"
#include "app/shell/appbar.h"
#include "app/shell/appbar_guard.h"
#include "app/shell/autostart_commands.h"
#include "app/shell/autostart_entry.h"
#include "app/shell/fatal_error.h"
#include "app/shell/island_commands.h"
#include "app/shell/settings_commands.h"
#include "app/shell/setup_app.h"
#include "app/shell/show_settings_window.h"
#include "app/shell/tray_commands.h"
#include "app/shell/window_events.h"
#include "app/tools/currency_commands.h"
#include "app/updates/update_commands.h"

namespace pivra {
namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

// The context's generation is deeply recursive on some platforms; it gets a
// thread with a large stack of its own, which start-up waits for.
AppContext build_context() {
  std::optional<AppContext> context;
  Status built = run_on_thread_and_wait("pivra-context", kContextStackBytes,
                                        [&context] { context = generated_context(embedded_assets()); });
  if (!built) fatal_error(built.error().message);
  return std::move(*context);
}

// The shell's set-up steps with every feature's steps at their places.
std::vector<SetupStep> program_setup_steps() {
  std::vector<SetupStep> steps = setup_steps();
  insert_setup_steps(steps, "tray icon", {{kSoundSetupStep, start_sound_step}, {kProvidersSetupStep, start_provider_threads}});
  insert_setup_steps(steps, kProvidersSetupStep,
                     {{kSysmonSetupStep, register_sys_monitor}, {kWeatherSetupStep, register_weather_service}});
  insert_setup_steps(steps, kWeatherSetupStep, {{kHotkeySetupStep, [](const AppHandle& app, const SetupRecord& records) {
                                             return setup_global_shortcut(app, records);
                                           }}});
  insert_setup_steps(steps, kHotkeySetupStep, {{kLyricsSetupStep, load_lyrics_cache_step}});
  insert_setup_steps(steps, kLyricsSetupStep, {{kNotesSetupStep, start_notes}, {kMemoSetupStep, start_memos}});
  insert_setup_steps(steps, kProvidersSetupStep, {{kToolsSetupStep, start_tools}});
  insert_setup_steps(steps, kToolsSetupStep, {{kSnipToolsSetupStep, start_snip_tools}});
  insert_setup_steps(steps, "phone hooks", {{kShelfSetupStep, start_shelf}});
  insert_setup_steps(steps, "phone tasks", {{kFocusSetupStep, start_focus_tracker}});
  insert_setup_steps(steps, kFocusSetupStep, {{"clipboard history", start_clipboard_history}});
  return steps;
}

CommandTable command_table() {
  CommandTable table;
  register_activity_commands(table);
  register_settings_commands(table);
  register_island_commands(table);
  register_tray_commands(table);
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

// The shell's exit handling, then a memo in progress is completed.
void on_program_run_event(App& app, const RunEvent& event) {
  on_run_event(app, event);
  if (event.kind == RunEvent::Kind::exit) stop_memo_recorder(app);
}

// The session starts this very program file.
std::shared_ptr<AutostartEntry> autostart_entry() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return std::make_shared<AutostartEntry>(autostart_folder().value_or(std::filesystem::path()), program);
}

// A short job that starts nothing of the application; it always ends with 0.
int switch_cli_on_path(bool enabled) {
  Result<CliStatus> status = set_cli_on_path_impl(enabled, cli_exe_path(), user_home_folder());
  if (!status) fmt::print(stderr, "[pivra] {}\n", status.error().message);
  return 0;
}

// The install's and the uninstall's short job; it always ends with 0.
int follow_install(bool installed) {
  std::shared_ptr<AutostartEntry> entry = autostart_entry();
  const std::vector<std::string> failures =
      installed ? take_over_as_installed(*entry, cli_exe_path(), user_home_folder())
                : let_go_when_uninstalled(*entry, cli_exe_path(), user_home_folder());
  for (const std::string& failure : failures) fmt::print(stderr, "[pivra] {}\n", failure);
  return 0;
}

int app_main(const std::vector<std::string>& args) {
  switch (start_mode(args)) {
    case StartMode::appbar_guard: {
      X11AppbarDesktop desktop;
      return appbar_guard_main(args, desktop, wait_for_process_end);
    }
    case StartMode::help: fmt::print("{}", help_text()); return 0;
    case StartMode::register_cli: return switch_cli_on_path(true);
    case StartMode::unregister_cli: return switch_cli_on_path(false);
    case StartMode::installed: return follow_install(true);
    case StartMode::uninstalling: return follow_install(false);
    case StartMode::normal: break;
  }

  init_http_agent();
  Result<std::filesystem::path> folder = resolve_data_folder();
  if (!folder) fatal_error(folder.error().message);
  InstanceClaim claim = claim_single_instance(AppIdentity{}.identifier, args);
  if (claim.handed_over) return 0;
  StartupRecords records = load_startup_records(*folder);
  records.state->clipboard = open_system_clipboard();
  if (records.state->phone) {
    *records.state->phone->clipboard_writer.lock() = [clipboard = records.state->clipboard](const std::string& text) {
      return set_clipboard_text(*clipboard, text);
    };
  }
  records.setup.providers = provider_rows();
  records.setup.desktop_probe = [] { return std::make_unique<X11DesktopProbe>(); };
  records.setup.change_waiter = []() -> std::unique_ptr<ChangeWaiter> { return X11ChangeWaiter::open(); };
  auto appbar = std::make_shared<Appbar>(std::make_shared<X11AppbarDesktop>());

  AppContext context = build_context();
  ShellBuilder builder;
  builder.single_instance(show_single_instance)
      .opener()
      .manage(records.state)
      .manage(autostart_entry())
      .manage(appbar)
      .invoke_handler(command_table())
      .setup([setup = records.setup](const AppHandle& app) { return setup_app(app, setup, program_setup_steps()); })
      .on_window_event(on_window_event);
  return run_gtk_shell(std::move(builder).build(), context, on_program_run_event, std::move(claim.instance));
}

} // namespace
} // namespace pivra

int main(int argc, char** argv) {
  pivra::ensure_one_openmp_thread();
  pivra::keep_freed_memory_for_reuse();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return pivra::app_main(args);
}

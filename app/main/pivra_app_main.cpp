// pivra_app: the desktop application.

#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/cli_tool/cli_on_path.h"
#include "app/cli_tool/cli_tool_location.h"
#include "app/clipboard/clipboard_text.h"
#include "app/clipboard/system_clipboard.h"
#include "app/http/http_agent.h"
#include "app/main/app_state.h"
#include "app/main/command_line.h"
#include "app/main/install_switches.h"
#include "app/main/program_parts.h"
#include "app/ocr/one_openmp_thread.h"
#include "app/platform/appbar_guard_process.h"
#include "app/platform/gtk_shell.h"
#include "app/platform/x11_appbar.h"
#include "app/platform/x11_change_waiter.h"
#include "app/platform/x11_desktop_probe.h"
#include "app/providers/start_providers.h"
#include "app/shell/appbar.h"
#include "app/shell/appbar_guard.h"
#include "app/shell/autostart_entry.h"
#include "app/shell/fatal_error.h"
#include "app/shell/show_settings_window.h"
#include "app/web/app_identity.h"
#include "core/base/allocator_tuning.h"
#include "core/base/app_version.h"
#include "core/base/named_thread.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

// 8 * 1024 * 1024 is 8,388,608 bytes, or 8 MiB.
constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

// The context's generation is deeply recursive on some platforms; it gets a
// thread with a large stack of its own, which start-up waits for.
AppContext build_context() {
  // Filled by reference from the other thread, which is sound only while the call below returns
  // after that thread has finished. When the thread could not be run the optional is still empty,
  // so the dereference at the end counts on fatal_error not returning.
  std::optional<AppContext> context;
  Status built = run_on_thread_and_wait("pivra-context", kContextStackBytes,
                                        [&context] { context = generated_context(embedded_assets()); });
  if (!built) fatal_error(built.error().message);
  return std::move(*context);
}

// The session starts this very program file.
std::shared_ptr<AutostartEntry> autostart_entry() {
  // Neither lookup stops the start. read_symlink gives an empty path when it sets the error, and a
  // missing autostart folder becomes an empty path too.
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return std::make_shared<AutostartEntry>(autostart_folder().value_or(std::filesystem::path()), program);
}

// A short job that starts nothing of the application; it always ends with 0.
// It says what it did to the link.
int switch_cli_on_path(bool enabled) {
  const std::optional<std::filesystem::path> tool = cli_exe_path();
  const std::optional<std::filesystem::path> home = user_home_folder();
  // Read before the change, because afterwards the link's earlier state can no longer be told and
  // the report needs both.
  const bool linked_before = read_cli_status(tool, home).on_path;
  Result<CliStatus> status = set_cli_on_path_impl(enabled, tool, home);
  if (!status) {
    fmt::print(stderr, "[pivra] {}\n", status.error().message);
    return 0;
  }
  // The dereferences count on a success above implying that both the home and the tool path were
  // found.
  fmt::print("{}\n", cli_link_report(enabled, linked_before, cli_link_path(*home), *tool));
  return 0;
}

// The install's and the uninstall's short job; it always ends with 0.
int follow_install(bool installed) {
  // The entry takes its program from the running file, so the installed copy itself has to run
  // this job. Run from a build folder, the same job would point an entry that is on at the build
  // folder's program.
  std::shared_ptr<AutostartEntry> entry = autostart_entry();
  const std::vector<std::string> failures =
      installed ? take_over_as_installed(*entry, cli_exe_path(), user_home_folder())
                : let_go_when_uninstalled(*entry, cli_exe_path(), user_home_folder());
  for (const std::string& failure : failures) fmt::print(stderr, "[pivra] {}\n", failure);
  return 0;
}

// Every mode except normal returns from inside the switch, before the HTTP agent, the data folder
// or the single-instance claim is touched, so the short jobs don't hand themselves over to an
// application that is already open.
int app_main(const std::vector<std::string>& args) {
  switch (start_mode(args)) {
    case StartMode::appbar_guard: {
      X11AppbarDesktop desktop;
      return appbar_guard_main(args, desktop, wait_for_process_end);
    }
    case StartMode::help: fmt::print("{}", help_text()); return 0;
    case StartMode::version: fmt::print("pivra_app {}\n", kAppVersion); return 0;
    case StartMode::unknown:
      // Arguments are raw bytes on Linux and need not be valid UTF-8, so the switch is cleaned up
      // before it is echoed to the terminal.
      fmt::print(stderr, "pivra_app: unknown switch '{}' (pivra_app --help lists the switches)\n",
                 sanitize_utf8(first_unknown_switch(args)));
      return 2;
    case StartMode::register_cli: return switch_cli_on_path(true);
    case StartMode::unregister_cli: return switch_cli_on_path(false);
    case StartMode::installed: return follow_install(true);
    case StartMode::uninstalling: return follow_install(false);
    case StartMode::normal: break;
  }

  init_http_agent();
  Result<std::filesystem::path> folder = resolve_data_folder();
  if (!folder) fatal_error(folder.error().message);
  // Claimed before any record is loaded: a second start passes its arguments on and ends with 0
  // without opening the stores. The instance stays in this frame until run_gtk_shell takes it over
  // at the end.
  InstanceClaim claim = claim_single_instance(AppIdentity{}.identifier, args);
  if (claim.handed_over) return 0;
  std::shared_ptr<AppState> state = load_startup_records(*folder);
  state->clipboard = open_system_clipboard();
  // Has to come after the clipboard is opened, since the closure copies the pointer as it is now.
  // It captures the clipboard and not the state: the state holds this closure, and a shared
  // pointer back to it would keep both alive forever.
  if (state->phone) {
    *state->phone->clipboard_writer.lock() = [clipboard = state->clipboard](const std::string& text) {
      return set_clipboard_text(*clipboard, text);
    };
  }
  state->providers = provider_rows();
  // Stored as factories, so the probe and the waiter are made when called for, not during
  // start-up.
  state->desktop_probe = [] { return std::make_unique<X11DesktopProbe>(); };
  state->change_waiter = []() -> std::unique_ptr<ChangeWaiter> { return X11ChangeWaiter::open(); };
  auto appbar = std::make_shared<Appbar>(std::make_shared<X11AppbarDesktop>());
  const WindowEventHooks hooks = program_window_hooks();

  AppContext context = build_context();
  // The closures hold the state by shared pointer, and the window and run event handlers each get
  // a copy of the same hooks.
  ShellBuilder builder;
  builder.single_instance(show_single_instance)
      .opener()
      .manage_with([state](ManagedStates& states) { manage_app_state(states, state); })
      .manage(autostart_entry())
      .manage(appbar)
      .invoke_handler(program_commands())
      .setup([state](const AppHandle& app) { return setup_app(app, *state, program_setup_steps(state)); })
      .on_window_event([hooks](App& app, WindowEvent& event) { on_window_event(app, event, hooks); });
  return run_gtk_shell(
      std::move(builder).build(), context,
      [hooks](App& app, const RunEvent& event) { on_run_event(app, event, hooks); }, std::move(claim.instance));
}

} // namespace
} // namespace pivra

int main(int argc, char** argv) {
  // Process-wide settings, made before app_main can start a thread and for every start mode, the
  // short jobs included.
  pivra::ensure_one_openmp_thread();
  pivra::keep_freed_memory_for_reuse();
  // Drops the program's name: argc 3 gives two arguments. With argc 0 a start at argv + 1 would
  // lie past the end, so the range starts at argv and is empty.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return pivra::app_main(args);
}

#pragma once
// The webview shell on GTK 3 and WebKitGTK: one GtkWindow with a web view per
// window of the application context, pages served from pivra://localhost out
// of the embedded map with their content security policy, the bridge script
// injected at document start, commands answered through the script message
// handler and events delivered by evaluating script in the page. Everything
// that touches GTK runs on the main thread; other threads post to it.
//
// With PIVRA_TRACE set (to anything but empty) the shell writes what it does
// with pages to standard error: "[pivra] page ready: island", "[pivra]
// command get_settings from island: replied", "[pivra] event activities to
// island", "[pivra] second start", "[pivra] file drag from island: started"
// (then "copied" or "cancelled" when it ends, or "no button"), "[pivra]
// event loop ended with exit code 0".
//
// For tests only: with PIVRA_TEST_PAGE_SCRIPTS set, each line
// "<window label> <script>" on standard input is run in that window's page,
// so a test can make a page call its own bridge as a user's click would.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/single_instance.h"
#include "app/shell/shell_builder.h"
#include "app/web/app_context.h"

namespace pivra {

// One running instance per user, claimed before start-up loads anything (a
// second start must not prune or restore state the first one owns). When
// another instance runs, `args` and the working folder are handed to it.
struct InstanceClaim {
  bool handed_over = false;                  // another instance has them: end with 0
  std::unique_ptr<SingleInstance> instance;  // held by this process; none without a runtime folder
};
InstanceClaim claim_single_instance(std::string_view identifier, const std::vector<std::string>& args);

// Runs the application until its event loop ends and returns the exit code.
// With the claimed `instance` and the config's second-start handler, later
// starts are handed to that handler.
int run_gtk_shell(ShellConfig config, const AppContext& context, RunEventHandler on_run_event,
                  std::unique_ptr<SingleInstance> instance = nullptr);

} // namespace pivra

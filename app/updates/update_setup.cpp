#include "app/updates/update_setup.h"

#include <fmt/format.h>

#include "app/shell/fatal_error.h"
#include "app/updates/update_actions.h"
#include "app/updates/update_check.h"
#include "app/updates/update_download.h"
#include "core/base/named_thread.h"

namespace pivra {

Status store_installer_handle(const AppHandle& app, const ShellRecords&, const UpdateRecords& updates) {
  updates.installer_app->set(app);
  return {};
}

Status start_updates(const AppHandle& app, const ShellRecords&, const UpdateRecords& updates) {
  // Before anything can start a download of this run.
  remove_stale_update_partials(updates.updates->updates_folder);
  // With no service to ask there is nothing to check, now or later.
  if (!updates.updates->service_url.empty()) {
    Status started = start_detached_thread("pivra-updates", [state = updates.updates] { run_update_checks(state); });
    if (!started) fatal_error(fmt::format("{}: {}", kUpdateThreadFailed, started.error().message));
  }
  run_update_actions(app, updates.updates);
  return {};
}

} // namespace pivra

#pragma once
// The update feature's set-up steps: the installer launch gets the
// application handle first of all; the "pivra-updates" thread and the task
// that answers the card's buttons start last.

#include "app/shell/app.h"
#include "app/shell/shell_records.h"
#include "app/updates/update_records.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kUpdateThreadFailed = "could not start the update thread";

inline constexpr std::string_view kInstallerSetupStep = "installer handle";
inline constexpr std::string_view kUpdatesSetupStep = "updates";

Status store_installer_handle(const AppHandle& app, const ShellRecords& records, const UpdateRecords& updates);

// A thread that cannot start ends the program.
Status start_updates(const AppHandle& app, const ShellRecords& records, const UpdateRecords& updates);

} // namespace pivra

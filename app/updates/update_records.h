#pragma once
// The update feature's part of the application state: the update state and
// the cell where set-up stores the application for the installer's launch.

#include <filesystem>
#include <memory>

#include "app/store/activity_store.h"
#include "app/updates/installer_launch.h"
#include "app/updates/update_state.h"

namespace pivra {

struct UpdateRecords {
  std::shared_ptr<UpdateState> updates;
  std::shared_ptr<InstallerAppCell> installer_app;  // set-up stores the application here first
};

// No update known and no download; the service's address from the
// environment, the launch through the cell.
UpdateRecords make_update_records(const std::filesystem::path& data_dir, std::shared_ptr<ActivityStore> activities);

} // namespace pivra

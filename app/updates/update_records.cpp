/*
 * Builds the update state and the installer cell as a pair: the launch hook shares ownership of
 * the cell, so an application stored there afterwards is available to a later launch.
 */
#include "app/updates/update_records.h"

#include "app/http/http_agent.h"

namespace pivra {

UpdateRecords make_update_records(const std::filesystem::path& data_dir, std::shared_ptr<ActivityStore> activities) {
  auto installer_app = std::make_shared<InstallerAppCell>();
  auto updates = make_update_state(
      data_dir, update_service_url(), std::move(activities),
      [installer_app](const std::filesystem::path& installer) { launch_installer(*installer_app, installer); },
      http_agent_maker());
  return UpdateRecords{std::move(updates), std::move(installer_app)};
}

} // namespace pivra

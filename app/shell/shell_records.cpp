/*
 * Turns an environment lookup into a data folder, and a data folder into the shell's records with
 * the settings read from it.
 */
#include "app/shell/shell_records.h"

#include "app/settings/load_settings.h"

namespace pivra {

Result<std::filesystem::path> resolve_data_folder(const EnvLookup& env) {
  std::optional<std::filesystem::path> folder = data_dir(env);
  if (!folder) return Error{std::string(kNoDataFolder)};
  return *folder;
}

ShellRecords load_shell_records(const std::filesystem::path& data_dir) {
  auto activities = std::make_shared<ActivityStore>();
  std::filesystem::path settings_path = data_dir / "settings.json";
  ShellRecords records{SettingsStore(settings_path, load_settings(settings_path)), data_dir, std::move(activities)};
  // Made last, because the writer is built from the settings store already held in the records.
  records.settings_writer = std::make_shared<SettingsWriter>(records.settings);
  return records;
}

} // namespace pivra

#pragma once
// The one shared settings record of the process and its file. Copies of a
// store share the record; readers take copies and never wait for the disk.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "app/settings/settings.h"
#include "core/base/result.h"

namespace pivra {

class SettingsStore {
 public:
  // `current` should come from load_settings(path).
  SettingsStore(std::filesystem::path path, Settings current);

  const std::filesystem::path& path() const { return path_; }

 private:
  friend Settings snapshot_settings(const SettingsStore& store);
  friend Result<Settings> write_settings(const SettingsStore& store, const Settings& settings);

// Calls `stored` on the saving thread after every save that replaced the
// shared record: for threads that wait instead of looking again and again.
// It must not block nor save.
void on_settings_stored(const SettingsStore& store, std::function<void()> stored);
  friend void on_settings_stored(const SettingsStore& store, std::function<void()> stored);

  struct Shared {
    std::shared_mutex lock;  // guards `current`, held only to copy or swap
    Settings current;
    std::mutex save_lock;    // one save at a time, from snapshot to swap
    std::mutex hooks_lock;   // guards `hooks`
    std::vector<std::function<void()>> hooks;
  };

  std::filesystem::path path_;
  std::shared_ptr<Shared> shared_;
};

// A copy of the current record.
Settings snapshot_settings(const SettingsStore& store);

// Normalises `settings`, keeps `tour_done` once it was set, saves the file
// form (save_stored_file: through a temporary sibling, and through a dotfile
// manager's link) and only then replaces the shared record.
// Returns the record as stored, or the system's reason; on error neither
// the file nor the shared record has changed. Saves from several threads are
// serialised, so the file always holds the record that is in memory.
Result<Settings> write_settings(const SettingsStore& store, const Settings& settings);

// Calls `stored` on the saving thread after every save that replaced the
// shared record: for threads that wait instead of looking again and again.
// It must not block nor save.
void on_settings_stored(const SettingsStore& store, std::function<void()> stored);

} // namespace pivra

#pragma once
// Saves for a caller that must not wait for the disk: the settings page saves
// the whole record at every step of a dragged slider, faster than a busy disk
// syncs a file. One thread ("pivra-settings") writes, in the order the saves
// were handed in; the records handed in while it writes wait, and only the
// newest of them is written, once, for all their callers. Each caller then
// hears the record as stored, or why the file could not be written.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/settings/settings_store.h"

namespace pivra {

struct SettingsSaved {
  Result<Settings> stored;  // the record now stored, or the file-system error
  Settings before;          // the record stored before this write
  bool first = false;       // the first caller of this write (it announces the change)
};

class SettingsWriter {
 public:
  using Done = std::function<void(const SettingsSaved&)>;

  // Starts the thread; throws std::system_error when it cannot be started.
  explicit SettingsWriter(SettingsStore store);
  // Writes what is waiting, then ends the thread.
  ~SettingsWriter();
  SettingsWriter(const SettingsWriter&) = delete;
  SettingsWriter& operator=(const SettingsWriter&) = delete;

  // `done` runs on the writer's thread once the record, or a newer one, has
  // been written or has failed.
  void save(Settings settings, Done done);

 private:
  void run();

  SettingsStore store_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::optional<Settings> newest_;
  std::vector<Done> waiting_;
  bool stopping_ = false;
  std::thread thread_;
};

} // namespace pivra

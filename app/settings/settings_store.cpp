/*
 * Keeps the shared settings record and its file in step. write_settings holds save_lock from its
 * look at the current record until the last hook has returned, so saves and their hooks run one
 * after another. The file is written before memory is swapped, and a failed write returns before
 * either the swap or the hooks.
 */
#include "app/settings/settings_store.h"

#include <system_error>

#include <fmt/format.h>

#include "app/settings/normalize_settings.h"
#include "app/settings/settings_json.h"
#include "core/base/stored_file.h"

namespace pivra {

SettingsStore::SettingsStore(std::filesystem::path path, Settings current)
    : path_(std::move(path)), shared_(std::make_shared<Shared>()) {
  shared_->current = std::move(current);
}

Settings snapshot_settings(const SettingsStore& store) {
  std::shared_lock lock(store.shared_->lock);
  return store.shared_->current;
}

Result<Settings> write_settings(const SettingsStore& store, const Settings& settings) {
  Settings stored = normalize_settings(settings);

  // Without this lock two saves could each write their temporary file and
  // move it in one order while swapping memory in the other.
  std::lock_guard save(store.shared_->save_lock);
  // Looked up under save_lock, so that a tour_done set by the save just before this one is seen
  // and kept.
  if (snapshot_settings(store).tour_done) stored.tour_done = true;

  Status written = save_stored_file(store.path(), settings_file_text(stored));
  if (!written) return written.take_error();

  {
    // The block ends this lock before the hooks run, so a hook may call snapshot_settings and gets
    // the new record.
    std::unique_lock lock(store.shared_->lock);
    store.shared_->current = stored;
  }
  // Held while the hooks run, so a hook must not register another one: it would wait for a lock
  // its own thread holds.
  std::lock_guard hooks(store.shared_->hooks_lock);
  for (const auto& hook : store.shared_->hooks) hook();
  return stored;
}

void on_settings_stored(const SettingsStore& store, std::function<void()> stored) {
  std::lock_guard hooks(store.shared_->hooks_lock);
  store.shared_->hooks.push_back(std::move(stored));
}

} // namespace pivra

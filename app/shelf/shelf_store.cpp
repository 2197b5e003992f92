#include "app/shelf/shelf_store.h"

#include <cstdio>

#include <fmt/format.h>

#include "core/base/atomic_file.h"
#include "core/base/clock.h"
#include "core/json/stored_json.h"
#include "core/text/unicode.h"

namespace pivra {

std::string shelf_path_text(const std::filesystem::path& path) { return sanitize_utf8(path.native()); }

ShelfStore::ShelfStore(std::filesystem::path path, std::vector<ShelfEntry> entries)
    : path_(std::move(path)), entries_(std::move(entries)) {}

void ShelfStore::set_hook(Hook hook) {
  std::lock_guard lock(hook_lock_);
  hook_ = std::move(hook);
}

std::vector<ShelfEntry> ShelfStore::entries() const {
  std::lock_guard lock(entries_lock_);
  return entries_;
}

void ShelfStore::save_and_notify(std::unique_lock<std::mutex>& held) {
  const std::vector<ShelfEntry> copy = entries_;
  std::lock_guard save(save_lock_);
  held.unlock();
  if (!path_.empty()) {
    Status written = write_file_atomic(path_, shelf_entries_to_json(copy), false);
    if (!written) {
      std::fputs(fmt::format(fmt::runtime(std::string(kShelfSaveFailed) + "\n"), written.error().message).c_str(),
                 stderr);
    }
  }
  std::lock_guard hook(hook_lock_);
  if (hook_) hook_(shelf_view_list(copy));
}

void ShelfStore::add(const std::vector<std::filesystem::path>& paths, std::uint64_t now) {
  if (paths.empty()) return;
  std::unique_lock lock(entries_lock_);
  for (std::size_t i = paths.size(); i-- > 0;) {
    std::string text = shelf_path_text(paths[i]);
    std::erase_if(entries_, [&](const ShelfEntry& e) { return e.path == text; });
    entries_.insert(entries_.begin(), ShelfEntry{fmt::format("f{:x}{}", now, i), std::move(text), now});
  }
  if (entries_.size() > kShelfLimit) entries_.resize(kShelfLimit);
  save_and_notify(lock);
}

void ShelfStore::clear() {
  std::unique_lock lock(entries_lock_);
  entries_.clear();
  save_and_notify(lock);
}

void ShelfStore::remove(std::string_view id) {
  std::unique_lock lock(entries_lock_);
  if (std::erase_if(entries_, [&](const ShelfEntry& e) { return e.id == id; }) == 0) return;
  save_and_notify(lock);
}

std::optional<std::filesystem::path> ShelfStore::path_of(std::string_view id) const {
  std::lock_guard lock(entries_lock_);
  for (const ShelfEntry& entry : entries_) {
    if (entry.id == id) return std::filesystem::path(entry.path);
  }
  return std::nullopt;
}

std::shared_ptr<ShelfStore> load_shelf(const std::filesystem::path& data_dir) {
  const std::filesystem::path path = data_dir / "shelf.json";
  auto entries = load_stored_json<std::vector<ShelfEntry>>(path, kShelfFileLimit, false, "", read_shelf_entries);
  return std::make_shared<ShelfStore>(path, std::move(entries).value_or(std::vector<ShelfEntry>{}));
}

void add_to_shelf(ShelfStore& shelf, const std::vector<std::filesystem::path>& paths) { shelf.add(paths, now_ms()); }

bool add_to_shelf_if_enabled(const SettingsStore& settings, ShelfStore& shelf, const std::filesystem::path& path) {
  if (!snapshot_settings(settings).features.shelf) return false;
  add_to_shelf(shelf, {path});
  return true;
}

std::optional<std::filesystem::path> shelf_path(const ShelfStore& shelf, std::string_view id) {
  return shelf.path_of(id);
}

Result<std::filesystem::path> shelf_path_or_error(const ShelfStore& shelf, std::string_view id) {
  std::optional<std::filesystem::path> path = shelf.path_of(id);
  if (!path) return Error{std::string(kShelfItemGone)};
  return *path;
}

} // namespace pivra

/*
 * Keeps the shelf's entries in one saved record that every read and change goes through. A change
 * edits the list in a callback, whose result tells the record whether there is anything to save
 * and announce. The free functions below add what the store does not know: the stored file, the
 * current time and the feature switch.
 */
#include "app/shelf/shelf_store.h"

#include <fmt/format.h>

#include "core/base/clock.h"
#include "core/json/stored_json.h"
#include "core/text/unicode.h"

namespace pivra {

std::string shelf_path_text(const std::filesystem::path& path) { return sanitize_utf8(path.native()); }

ShelfStore::ShelfStore() : ShelfStore({}, {}) {}

ShelfStore::ShelfStore(std::filesystem::path path, std::vector<ShelfEntry> entries)
    : record_(std::move(path), std::move(entries), shelf_entries_to_json, "the shelf") {}

void ShelfStore::set_hook(Hook hook) {
  // Wrapped in the lambda below, an empty hook would look like a set one and throw when called.
  if (!hook) return record_.set_hook(nullptr);
  record_.set_hook([hook = std::move(hook)](const std::vector<ShelfEntry>& entries) { hook(shelf_view_list(entries)); });
}

std::vector<ShelfEntry> ShelfStore::entries() const { return record_.get(); }

Status ShelfStore::add(const std::vector<std::filesystem::path>& paths, std::uint64_t now) {
  if (paths.empty()) return {};
  return record_.change([&](std::vector<ShelfEntry>& entries) -> Result<bool> {
    // Runs backwards because each entry goes in at the front. For /a, /b, /a at time 0xabc, index
    // 2 puts in /a, index 1 puts /b before it, and index 0 erases the first /a and inserts its
    // own, leaving fabc0 and fabc1.
    for (std::size_t i = paths.size(); i-- > 0;) {
      std::string text = shelf_path_text(paths[i]);
      std::erase_if(entries, [&](const ShelfEntry& e) { return e.path == text; });
      entries.insert(entries.begin(), ShelfEntry{fmt::format("f{:x}{}", now, i), std::move(text), now});
    }
    // Cut only after the whole batch is in, so a batch of 40 keeps its first 30.
    if (entries.size() > kShelfLimit) entries.resize(kShelfLimit);
    return true;
  });
}

Status ShelfStore::clear() {
  return record_.change([](std::vector<ShelfEntry>& entries) -> Result<bool> {
    entries.clear();
    return true;
  });
}

Status ShelfStore::remove(std::string_view id) {
  return record_.change([id](std::vector<ShelfEntry>& entries) -> Result<bool> {
    // False when no id matched, which spares the save and the notification.
    return std::erase_if(entries, [&](const ShelfEntry& e) { return e.id == id; }) != 0;
  });
}

std::optional<std::filesystem::path> ShelfStore::path_of(std::string_view id) const {
  for (const ShelfEntry& entry : record_.get()) {
    if (entry.id == id) return std::filesystem::path(entry.path);
  }
  return std::nullopt;
}

std::shared_ptr<ShelfStore> load_shelf(const std::filesystem::path& data_dir) {
  const std::filesystem::path path = data_dir / "shelf.json";
  auto entries = load_stored_json<std::vector<ShelfEntry>>(path, kShelfFileLimit, false, "", read_shelf_entries);
  return std::make_shared<ShelfStore>(path, std::move(entries).value_or(std::vector<ShelfEntry>{}));
}

Status add_to_shelf(ShelfStore& shelf, const std::vector<std::filesystem::path>& paths) {
  return shelf.add(paths, now_ms());
}

bool add_to_shelf_if_enabled(const SettingsStore& settings, ShelfStore& shelf, const std::filesystem::path& path) {
  // Read on every call, so a changed setting applies to the next file.
  if (!snapshot_settings(settings).features.shelf) return false;
  return add_to_shelf(shelf, {path}).ok();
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

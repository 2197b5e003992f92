#pragma once
// The shelf: a short list of files kept at hand in the island, newest first,
// stored in shelf.json and sent to the pages after every change. It holds
// paths, never copies of the files.
//
// Every way files get onto the shelf (drops on the island, memos,
// screenshots, drawings, files received from the phone) goes through
// add_to_shelf; add_to_shelf_if_enabled is the form for producers that the
// shelf feature switch governs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings_store.h"
#include "app/shelf/shelf_entry.h"
#include "app/shelf/shelf_view.h"
#include "core/base/result.h"
#include "core/base/saved_record.h"

namespace pivra {

inline constexpr std::size_t kShelfLimit = 30;
// Far above what 30 entries take, even with the longest paths.
inline constexpr std::size_t kShelfFileLimit = 16u * 1024u * 1024u;
inline constexpr std::string_view kShelfItemGone = "that item is no longer on the shelf";
inline constexpr std::string_view kShelfFileGone = "the file was moved or deleted";

// A path as the shelf keeps it: its bytes, with what is not UTF-8 as U+FFFD.
std::string shelf_path_text(const std::filesystem::path& path);

class ShelfStore {
 public:
  // Receives the pages' view of the shelf after every saved change.
  using Hook = std::function<void(const std::vector<ShelfItem>&)>;

  ShelfStore();  // kept in memory only
  ShelfStore(std::filesystem::path path, std::vector<ShelfEntry> entries);

  void set_hook(Hook hook);
  const std::filesystem::path& path() const { return record_.path(); }
  std::vector<ShelfEntry> entries() const;

  // Puts the batch at the front in its own order, all with the time `now`
  // and ids numbered by their place in the batch; an entry already holding
  // one of the paths (the same bytes) goes, and of a path named twice the
  // first is kept. Beyond 30 entries the oldest drop off. An empty batch
  // does nothing at all. Every change is refused when it cannot be saved.
  Status add(const std::vector<std::filesystem::path>& paths, std::uint64_t now);
  // Saves and notifies even when the shelf was empty.
  Status clear();
  // Drops every entry with this id (byte for byte); saves and notifies only
  // when one was dropped.
  Status remove(std::string_view id);
  // The path of the first entry with this id.
  std::optional<std::filesystem::path> path_of(std::string_view id) const;

 private:
  SavedRecord<std::vector<ShelfEntry>> record_;
};

// The shelf stored in `data_dir`: entries as stored, those that do not read
// left out; empty when the file is missing or unusable (a link at its name is
// followed only to the user's regular file). A file not read whole is kept as "shelf.json.bak"; the file
// itself is left as it is until the next save.
std::shared_ptr<ShelfStore> load_shelf(const std::filesystem::path& data_dir);

// The one way files get onto the shelf, timed now.
Status add_to_shelf(ShelfStore& shelf, const std::vector<std::filesystem::path>& paths);
// Adds the one path only while the shelf feature is on (files received from
// the phone, finished memos); whether it did.
bool add_to_shelf_if_enabled(const SettingsStore& settings, ShelfStore& shelf, const std::filesystem::path& path);

// The entry's path, or nothing when no entry has this id.
std::optional<std::filesystem::path> shelf_path(const ShelfStore& shelf, std::string_view id);
// The same, or the error "that item is no longer on the shelf".
Result<std::filesystem::path> shelf_path_or_error(const ShelfStore& shelf, std::string_view id);

} // namespace pivra

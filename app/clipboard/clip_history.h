#pragma once
// The clipboard history: texts copied in any program, newest first, kept in
// clipboard.json and sent to the pages after every change.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/base/saved_record.h"
#include "core/json/json_reader.h"

namespace pivra {

inline constexpr std::size_t kClipTextLimit = 20'000;  // characters
inline constexpr std::size_t kClipUnpinnedLimit = 50;
inline constexpr std::size_t kClipPinnedLimit = 50;
// Far above what 100 items of 20,000 characters take, even escaped.
inline constexpr std::size_t kClipHistoryFileLimit = 64u * 1024u * 1024u;
inline constexpr std::string_view kClipItemGone = "that item is no longer in the history";
inline constexpr std::string_view kClipPinLimit = "at most {} items can be pinned";

struct ClipItem {
  std::string id;
  std::string text;
  std::uint64_t at = 0;
  bool pinned = false;

  bool operator==(const ClipItem&) const = default;
};

struct ClipList {
  std::vector<ClipItem> items;

  bool operator==(const ClipList&) const = default;
};

// {"items":[{"id","text","pinned","at"}...]}, compact.
std::string clip_list_to_json(const ClipList& list);
// Text that is not JSON (invalid UTF-8 included), or not an object with an
// "items" array, is refused as a whole. An item with duplicate keys, a
// missing id, text or at or a wrong type is left out, its error added to
// `skipped`; pinned defaults to false; other keys are skipped.
JsonResult<ClipList> read_clip_list(std::string_view text, std::vector<JsonError>& skipped);

class ClipboardStore {
 public:
  using Hook = std::function<void(const ClipList&)>;

  ClipboardStore();  // kept in memory only
  ClipboardStore(std::filesystem::path path, std::vector<ClipItem> items);

  void set_hook(Hook hook);
  const std::filesystem::path& path() const { return record_.path(); }
  ClipList list() const;

  // A copied text: recorded first (moved there with a new time when it is
  // already held further down). False when nothing changed: blank, too
  // long, or already the newest. Every change is refused when it cannot be
  // saved.
  Result<bool> record(std::string_view text, std::uint64_t now);
  // Drops every unpinned item; saves and notifies even when none was dropped.
  Status clear_unpinned();
  // Drops every item with this id; saves and notifies only when one was.
  Status remove(std::string_view id);
  // The error is one of the history's sentences.
  Status pin(std::string_view id, bool pinned);
  std::optional<std::string> text_of(std::string_view id) const;
  // The feature went off: everything goes, the file too.
  void erase_all();

 private:
  SavedRecord<ClipList> record_;
};

// The history stored in `data_dir`, items that do not read left out; empty
// when the file is missing or unusable (a link is followed only to the user's regular file).
// A file not read whole is kept as "clipboard.json.bak"; the file itself is
// left as it is until the next save.
std::shared_ptr<ClipboardStore> load_clip_history(const std::filesystem::path& data_dir);

} // namespace pivra

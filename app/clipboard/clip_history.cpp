#include "app/clipboard/clip_history.h"

#include <cstdio>

#include <fmt/format.h>

#include "core/base/atomic_file.h"
#include "core/json/stored_json.h"
#include "core/json/json_writer.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

JsonResult<ClipItem> read_clip_item(const JsonValue& value) {
  static constexpr std::string_view keys[] = {"id", "text", "pinned", "at"};
  JsonObjectReader r(value, "struct ClipItem", keys, UnknownKeys::skip);
  ClipItem item;
  item.id = r.get("id", Need::required, read_string).value_or("");
  item.text = r.get("text", Need::required, read_string).value_or("");
  item.pinned = r.get("pinned", Need::defaulted, read_bool).value_or(false);
  item.at = r.get("at", Need::required, read_u64).value_or(0);
  return r.finish(std::move(item));
}

JsonResult<ClipList> read_clip_list_value(const JsonValue& value, std::vector<JsonError>& skipped) {
  static constexpr std::string_view keys[] = {"items"};
  JsonObjectReader r(value, "struct ClipList", keys, UnknownKeys::skip);
  ClipList list;
  list.items =
      r.get("items", Need::required, good_items_reader(read_clip_item, skipped)).value_or(std::vector<ClipItem>{});
  return r.finish(std::move(list));
}

std::size_t pinned_count(const std::vector<ClipItem>& items) {
  std::size_t count = 0;
  for (const ClipItem& item : items) count += item.pinned ? 1 : 0;
  return count;
}

} // namespace

std::string clip_list_to_json(const ClipList& list) {
  JsonWriter w;
  w.begin_object();
  w.key("items");
  w.begin_array();
  for (const ClipItem& item : list.items) {
    w.begin_object();
    w.key("id");
    w.string(item.id);
    w.key("text");
    w.string(item.text);
    w.key("pinned");
    w.boolean(item.pinned);
    w.key("at");
    w.unsigned_integer(item.at);
    w.end_object();
  }
  w.end_array();
  w.end_object();
  return w.take();
}

JsonResult<ClipList> read_clip_list(std::string_view text, std::vector<JsonError>& skipped) {
  return read_json(text, [&skipped](const JsonValue& value) { return read_clip_list_value(value, skipped); });
}

ClipboardStore::ClipboardStore(std::filesystem::path path, std::vector<ClipItem> items)
    : path_(std::move(path)), items_(std::move(items)) {}

void ClipboardStore::set_hook(Hook hook) {
  std::lock_guard lock(hook_lock_);
  hook_ = std::move(hook);
}

ClipList ClipboardStore::list() const {
  std::lock_guard lock(list_lock_);
  return ClipList{items_};
}

void ClipboardStore::save_and_notify(std::unique_lock<std::mutex>& held) {
  const ClipList copy{items_};
  std::lock_guard save(save_lock_);
  held.unlock();
  if (!path_.empty()) {
    Status written = write_file_atomic(path_, clip_list_to_json(copy), false);
    if (!written) {
      std::fputs(fmt::format(fmt::runtime(std::string(kClipSaveFailed) + "\n"), written.error().message).c_str(), stderr);
    }
  }
  std::lock_guard hook(hook_lock_);
  if (hook_) hook_(copy);
}

bool ClipboardStore::record(std::string_view text, std::uint64_t now) {
  std::unique_lock lock(list_lock_);
  if (is_blank(text) || count_code_points(text) > kClipTextLimit) return false;
  std::size_t found = 0;
  while (found < items_.size() && items_[found].text != text) ++found;
  if (found == 0 && !items_.empty()) return false;
  if (found < items_.size()) {
    ClipItem moved = std::move(items_[found]);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(found));
    moved.at = now;
    items_.insert(items_.begin(), std::move(moved));
  } else {
    ClipItem item{fmt::format("c{:x}{}", now, items_.size()), std::string(text), now, false};
    items_.insert(items_.begin(), std::move(item));
    std::size_t unpinned = 0;
    std::erase_if(items_, [&](const ClipItem& i) { return !i.pinned && ++unpinned > kClipUnpinnedLimit; });
  }
  save_and_notify(lock);
  return true;
}

void ClipboardStore::clear_unpinned() {
  std::unique_lock lock(list_lock_);
  std::erase_if(items_, [](const ClipItem& i) { return !i.pinned; });
  save_and_notify(lock);
}

void ClipboardStore::remove(std::string_view id) {
  std::unique_lock lock(list_lock_);
  if (std::erase_if(items_, [&](const ClipItem& i) { return i.id == id; }) == 0) return;
  save_and_notify(lock);
}

Status ClipboardStore::pin(std::string_view id, bool pinned) {
  std::unique_lock lock(list_lock_);
  if (items_.empty()) return Error{std::string(kClipItemGone)};
  if (pinned && pinned_count(items_) >= kClipPinnedLimit) {
    return Error{fmt::format(fmt::runtime(kClipPinLimit), kClipPinnedLimit)};
  }
  auto found = std::find_if(items_.begin(), items_.end(), [&](const ClipItem& i) { return i.id == id; });
  if (found == items_.end()) return Error{std::string(kClipItemGone)};
  found->pinned = pinned;
  save_and_notify(lock);
  return {};
}

std::optional<std::string> ClipboardStore::text_of(std::string_view id) const {
  std::lock_guard lock(list_lock_);
  for (const ClipItem& item : items_) {
    if (item.id == id) return item.text;
  }
  return std::nullopt;
}

void ClipboardStore::erase_all() {
  std::unique_lock lock(list_lock_);
  const bool had_items = !items_.empty();
  items_.clear();
  if (had_items) {
    save_and_notify(lock);
  } else {
    lock.unlock();
  }
  std::lock_guard save(save_lock_);
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove(path_, ignored);
}

std::shared_ptr<ClipboardStore> load_clip_history(const std::filesystem::path& data_dir) {
  const std::filesystem::path path = data_dir / "clipboard.json";
  std::optional<ClipList> list =
      load_stored_json<ClipList>(path, kClipHistoryFileLimit, false, "items", read_clip_list);
  return std::make_shared<ClipboardStore>(path, list ? std::move(list->items) : std::vector<ClipItem>{});
}

} // namespace pivra

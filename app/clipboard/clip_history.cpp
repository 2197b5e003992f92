#include "app/clipboard/clip_history.h"

#include <fmt/format.h>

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

ClipboardStore::ClipboardStore() : ClipboardStore({}, {}) {}

ClipboardStore::ClipboardStore(std::filesystem::path path, std::vector<ClipItem> items)
    : record_(std::move(path), ClipList{std::move(items)}, clip_list_to_json, "the clipboard history") {}

void ClipboardStore::set_hook(Hook hook) { record_.set_hook(std::move(hook)); }

ClipList ClipboardStore::list() const { return record_.get(); }

Result<bool> ClipboardStore::record(std::string_view text, std::uint64_t now) {
  if (is_blank(text) || count_code_points(text) > kClipTextLimit) return false;
  bool recorded = false;
  Status changed = record_.change([&](ClipList& list) -> Result<bool> {
    std::vector<ClipItem>& items = list.items;
    std::size_t found = 0;
    while (found < items.size() && items[found].text != text) ++found;
    if (found == 0 && !items.empty()) return false;
    if (found < items.size()) {
      ClipItem moved = std::move(items[found]);
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(found));
      moved.at = now;
      items.insert(items.begin(), std::move(moved));
    } else {
      ClipItem item{fmt::format("c{:x}{}", now, items.size()), std::string(text), now, false};
      items.insert(items.begin(), std::move(item));
      std::size_t unpinned = 0;
      std::erase_if(items, [&](const ClipItem& i) { return !i.pinned && ++unpinned > kClipUnpinnedLimit; });
    }
    recorded = true;
    return true;
  });
  if (!changed) return changed.take_error();
  return recorded;
}

Status ClipboardStore::clear_unpinned() {
  return record_.change([](ClipList& list) -> Result<bool> {
    std::erase_if(list.items, [](const ClipItem& i) { return !i.pinned; });
    return true;
  });
}

Status ClipboardStore::remove(std::string_view id) {
  return record_.change([id](ClipList& list) -> Result<bool> {
    return std::erase_if(list.items, [&](const ClipItem& i) { return i.id == id; }) != 0;
  });
}

Status ClipboardStore::pin(std::string_view id, bool pinned) {
  return record_.change([&](ClipList& list) -> Result<bool> {
    std::vector<ClipItem>& items = list.items;
    if (items.empty()) return Error{std::string(kClipItemGone)};
    if (pinned && pinned_count(items) >= kClipPinnedLimit) {
      return Error{fmt::format(fmt::runtime(kClipPinLimit), kClipPinnedLimit)};
    }
    auto found = std::find_if(items.begin(), items.end(), [&](const ClipItem& i) { return i.id == id; });
    if (found == items.end()) return Error{std::string(kClipItemGone)};
    found->pinned = pinned;
    return true;
  });
}

std::optional<std::string> ClipboardStore::text_of(std::string_view id) const {
  for (const ClipItem& item : record_.get().items) {
    if (item.id == id) return item.text;
  }
  return std::nullopt;
}

void ClipboardStore::erase_all() { record_.erase(ClipList{}); }

std::shared_ptr<ClipboardStore> load_clip_history(const std::filesystem::path& data_dir) {
  const std::filesystem::path path = data_dir / "clipboard.json";
  std::optional<ClipList> list =
      load_stored_json<ClipList>(path, kClipHistoryFileLimit, false, "items", read_clip_list);
  return std::make_shared<ClipboardStore>(path, list ? std::move(list->items) : std::vector<ClipItem>{});
}

} // namespace pivra

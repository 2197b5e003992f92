/*
 * Writes shelf entries as a JSON array and reads them back one by one, so that an entry that does
 * not read is set aside in `skipped` while its neighbours survive.
 */
#include "app/shelf/shelf_entry.h"

#include "core/json/json_writer.h"

namespace pivra {
namespace {

JsonResult<ShelfEntry> read_shelf_entry(const JsonValue& value) {
  static constexpr std::string_view keys[] = {"id", "path", "added"};
  JsonObjectReader r(value, "struct ShelfEntry", keys, UnknownKeys::skip);
  ShelfEntry entry;
  // The fallback values never reach the shelf: a required key that is missing or has the wrong
  // type makes finish return an error instead of the entry.
  entry.id = r.get("id", Need::required, read_string).value_or("");
  entry.path = r.get("path", Need::required, read_string).value_or("");
  entry.added = r.get("added", Need::required, read_u64).value_or(0);
  return r.finish(std::move(entry));
}

} // namespace

std::string shelf_entries_to_json(const std::vector<ShelfEntry>& entries) {
  JsonWriter w;
  w.begin_array();
  for (const ShelfEntry& entry : entries) {
    w.begin_object();
    w.key("id");
    w.string(entry.id);
    w.key("path");
    w.string(entry.path);
    w.key("added");
    w.unsigned_integer(entry.added);
    w.end_object();
  }
  w.end_array();
  return w.take();
}

JsonResult<std::vector<ShelfEntry>> read_shelf_entries(std::string_view text, std::vector<JsonError>& skipped) {
  return read_json(text, good_items_reader(read_shelf_entry, skipped));
}

} // namespace pivra

#pragma once
// One file kept on the shelf and the form of shelf.json: a compact array of
// entries, newest first.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_reader.h"

namespace pivra {

struct ShelfEntry {
  // "f", the time of adding in lower-case hexadecimal, then the path's index
  // within the batch that added it.
  std::string id;
  // The file's full path as text (bytes that are not UTF-8 became U+FFFD).
  std::string path;
  std::uint64_t added = 0;  // ms since the epoch

  bool operator==(const ShelfEntry&) const = default;
};

// [{"id","path","added"}...], compact.
std::string shelf_entries_to_json(const std::vector<ShelfEntry>& entries);
// The top level must be an array (text that is not JSON, invalid UTF-8
// included, or another value refuses the whole text). Each entry is an object
// with id, path and added; an entry with a duplicate or missing key or a
// wrong type is left out, its error added to `skipped`; other keys are
// skipped.
JsonResult<std::vector<ShelfEntry>> read_shelf_entries(std::string_view text, std::vector<JsonError>& skipped);

} // namespace pivra

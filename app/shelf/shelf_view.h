#pragma once
// What the pages see of the shelf: each entry with what the file system says
// about its path now.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/shelf/shelf_entry.h"

namespace pivra {

struct ShelfItem {
  std::string id;
  std::string path;
  std::string name;                   // the path's last component; the whole path when it has none
  bool folder = false;                // the path names a folder (links followed)
  std::optional<std::uint64_t> size;  // bytes, for a regular file only
  bool missing = false;               // the path cannot be followed: gone, a dangling or looping link, no access

  bool operator==(const ShelfItem&) const = default;
};

// The last component of a path text ("/a/b/" gives "b", "/" gives "/").
std::string shelf_item_name(const std::string& path);

// Reads each entry's metadata (following links): a stalled mount stalls the
// caller, so callers run off the windowing thread.
std::vector<ShelfItem> shelf_view_list(const std::vector<ShelfEntry>& entries);

// [{"id","path","name","folder","size","missing"}...], compact.
std::string shelf_view_to_json(const std::vector<ShelfItem>& items);

} // namespace pivra

/*
 * Turns stored shelf entries into what a page shows, in two steps: shelf_view_list asks the file
 * system about each path and fills an item, then shelf_view_to_json writes the items as one array.
 * Nothing is cached, so a list reflects the disk at the moment of the call. Entry order is kept
 * through both steps.
 */
#include "app/shelf/shelf_view.h"

#include <sys/stat.h>

#include "core/json/json_writer.h"

namespace pivra {

std::string shelf_item_name(const std::string& path) {
  std::string_view rest = path;
  // Trailing separators and "." components name the folder before them.
  for (;;) {
    // The size checks leave a root alone: "/" stays "/", while "/a/./" shrinks through "/a/." and
    // "/a/" to "/a".
    if (rest.size() > 1 && rest.back() == '/') {
      rest.remove_suffix(1);
    } else if (rest.size() > 2 && rest.ends_with("/.")) {
      rest.remove_suffix(2);
    } else {
      break;
    }
  }
  const std::size_t slash = rest.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return path;
  return std::string(last);
}

std::vector<ShelfItem> shelf_view_list(const std::vector<ShelfEntry>& entries) {
  std::vector<ShelfItem> items;
  items.reserve(entries.size());
  for (const ShelfEntry& entry : entries) {
    ShelfItem item{entry.id, entry.path, shelf_item_name(entry.path), false, std::nullopt, false};
    struct stat info;
    if (::stat(entry.path.c_str(), &info) != 0) {
      item.missing = true;
    } else if (S_ISDIR(info.st_mode)) {
      item.folder = true;
    } else if (S_ISREG(info.st_mode)) {
      item.size = static_cast<std::uint64_t>(info.st_size);
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::string shelf_view_to_json(const std::vector<ShelfItem>& items) {
  JsonWriter w;
  w.begin_array();
  for (const ShelfItem& item : items) {
    w.begin_object();
    w.key("id");
    w.string(item.id);
    w.key("path");
    w.string(item.path);
    w.key("name");
    w.string(item.name);
    w.key("folder");
    w.boolean(item.folder);
    w.key("size");
    // A folder, a missing path or a special file has no size and is written as null, so the key is
    // present in every object.
    if (item.size) {
      w.unsigned_integer(*item.size);
    } else {
      w.null();
    }
    w.key("missing");
    w.boolean(item.missing);
    w.end_object();
  }
  w.end_array();
  return w.take();
}

} // namespace pivra

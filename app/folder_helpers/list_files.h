#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>
#include <vector>

namespace pivra {

struct FolderFile {
  std::filesystem::path path;
  // The entry's own last-write time (a link's, not its target's): it orders
  // entries, nothing else.
  std::chrono::system_clock::time_point modified;

  bool operator==(const FolderFile&) const = default;
};

// The entries of `folder` whose name has an extension (as split_file_name
// splits it) equal to `extension` ignoring ASCII case, in listing order.
// Files and sub-folders alike; entries whose attributes cannot be read are
// passed over; a folder that cannot be listed gives nothing.
std::vector<FolderFile> list_files_with_extension(const std::filesystem::path& folder, std::string_view extension);

// The same for "png" compared byte for byte: "shot.PNG" is not listed.
std::vector<FolderFile> list_png_files(const std::filesystem::path& folder);

} // namespace pivra

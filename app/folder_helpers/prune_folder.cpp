/*
 * Sorts a folder's matching entries newest first and unlinks those past the kept count, so the
 * sort has to precede the deletion.
 */
#include "app/folder_helpers/prune_folder.h"

#include <unistd.h>

#include <algorithm>

namespace pivra {

void sort_newest_first(std::vector<FolderFile>& files) {
  std::sort(files.begin(), files.end(), [](const FolderFile& a, const FolderFile& b) {
    if (a.modified != b.modified) return a.modified > b.modified;
    return a.path.native() > b.path.native();
  });
}

void prune_folder(const std::filesystem::path& folder, std::string_view extension, std::uint32_t keep) {
  std::vector<FolderFile> files = list_files_with_extension(folder, extension);
  sort_newest_first(files);
  const std::size_t kept = std::max<std::uint32_t>(keep, 1);
  // With keep 3 and five entries, indexes 3 and 4 go.
  for (std::size_t i = kept; i < files.size(); ++i) ::unlink(files[i].path.c_str());
}

} // namespace pivra

/*
 * Walks one folder with a single readdir loop and turns each entry whose extension matches into a
 * path plus modification time. Both public functions run the same loop and differ only in how
 * extensions are compared. Each failure is silent: an unopenable folder gives an empty list, and
 * an entry that cannot be examined is left out.
 */
#include "app/folder_helpers/list_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/folder_helpers/unique_path.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

enum class ExtensionMatch { ascii_case_folded, exact };

bool extension_matches(std::string_view name, std::string_view wanted, ExtensionMatch match) {
  const NameParts parts = split_file_name(name);
  // `wanted` comes without its dot. A name like ".png" has no extension and so never matches,
  // while "clip." has an empty one and matches only an empty `wanted`.
  if (!parts.has_extension || parts.extension.size() != wanted.size()) return false;
  if (match == ExtensionMatch::exact) return parts.extension == wanted;
  return ascii_lower(parts.extension) == ascii_lower(wanted);
}

std::vector<FolderFile> list_matching(const std::filesystem::path& folder, std::string_view extension,
                                      ExtensionMatch match) {
  std::vector<FolderFile> files;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), &::closedir);
  if (!listing) return files;
  // The descriptor belongs to `listing`, which closes it on return, so it must not be closed
  // separately.
  const int folder_fd = ::dirfd(listing.get());
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !extension_matches(name, extension, match)) continue;
    struct stat info;
    if (::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const auto since_epoch = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    files.push_back({folder / std::string(name),
                     std::chrono::system_clock::time_point(
                         std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch))});
  }
  return files;
}

} // namespace

std::vector<FolderFile> list_files_with_extension(const std::filesystem::path& folder, std::string_view extension) {
  return list_matching(folder, extension, ExtensionMatch::ascii_case_folded);
}

std::vector<FolderFile> list_png_files(const std::filesystem::path& folder) {
  return list_matching(folder, "png", ExtensionMatch::exact);
}

} // namespace pivra

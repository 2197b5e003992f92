#include "app/folder_helpers/unique_path.h"

#include <sys/stat.h>

#include <string>

namespace pivra {
namespace {

// Whatever keeps the attributes from being read (nothing there, no access)
// leaves the name free, as the caller's create will then tell.
bool taken(const std::filesystem::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

NameParts split_file_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}, false};
  return {name.substr(0, dot), name.substr(dot + 1), true};
}

std::filesystem::path unique_path(const std::filesystem::path& folder, std::string_view name) {
  std::filesystem::path candidate = folder / std::string(name);
  if (!taken(candidate)) return candidate;
  const NameParts parts = split_file_name(name);
  for (unsigned long long n = 2;; ++n) {
    std::string numbered(parts.stem);
    numbered += " (" + std::to_string(n) + ")";
    if (parts.has_extension) {
      numbered += '.';
      numbered += parts.extension;
    }
    candidate = folder / numbered;
    if (!taken(candidate)) return candidate;
  }
}

} // namespace pivra

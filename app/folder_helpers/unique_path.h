#pragma once

#include <filesystem>
#include <string_view>

namespace pivra {

// The name split as file names split: the extension is what follows the last
// dot, unless that dot starts the name ("a.tar.gz" -> "a.tar" + "gz",
// ".hidden" -> ".hidden" without extension, "clip." -> "clip" + "").
struct NameParts {
  std::string_view stem;
  std::string_view extension;
  bool has_extension = false;
};
NameParts split_file_name(std::string_view name);

// A path in `folder` at which nothing exists at the moment of the check:
// `name` itself, else "stem (2).ext", "stem (3).ext" and so on without an
// upper bound ("stem (2)" for a name without extension). Nothing is created:
// two callers asking at once get the same answer and the first to create the
// file wins. A link counts as something, even a dangling one.
std::filesystem::path unique_path(const std::filesystem::path& folder, std::string_view name);

} // namespace pivra

#pragma once
// Installed programs' names from their desktop entries (the files under the
// XDG "applications" folders): the Name of the entry whose Exec program is
// the same file as a running program's. Files that are not usable entries
// (malformed, huge, not regular files, naming programs that are not there)
// are skipped.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/data_dir.h"

namespace pivra {

inline constexpr std::size_t kMaxDesktopEntryBytes = 512 * 1024;

struct DesktopEntry {
  std::string name;     // the untranslated Name
  std::string program;  // the first word of Exec, unquoted
  bool hidden = false;  // Hidden=true: the user removed it
};

// The [Desktop Entry] group of a desktop file; nothing when the text is not
// valid UTF-8, has a line that is neither a group, a key nor a comment, or
// lacks Name or Exec.
std::optional<DesktopEntry> parse_desktop_entry(std::string_view text);

class DesktopEntries {
 public:
  // Reads the "*.desktop" files under `folders` and their subfolders. An
  // entry in an earlier folder hides one with the same id in a later folder,
  // and for a program named by several entries the first one read counts.
  // Bare program names are looked for in the folders of `search_path`.
  static DesktopEntries load(const std::vector<std::filesystem::path>& folders, std::string_view search_path);

  // The Name of the entry whose program is the file `exe` (links followed).
  std::optional<std::string> name_of(std::string_view exe) const;
  std::size_t size() const { return names_.size(); }

 private:
  using FileKey = std::pair<dev_t, ino_t>;
  std::map<FileKey, std::string> names_;
};

// $XDG_DATA_HOME (else ~/.local/share) and then each folder of
// $XDG_DATA_DIRS (else /usr/local/share and /usr/share), with "applications".
std::vector<std::filesystem::path> application_folders(const EnvLookup& env = process_env);

// This machine's entries, read on first use, once per process.
const DesktopEntries& installed_desktop_entries();

} // namespace pivra

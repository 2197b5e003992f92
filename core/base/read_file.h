#pragma once
// Reading a whole file that may not be what it should be. The user, another
// program or an accident can put a folder, a FIFO, a device, a link to one of
// them or a huge file where a small file is expected. So the file is opened
// without blocking (a FIFO never stalls the reader), only a regular file is
// read (symbolic links are followed), and a file larger than the caller's
// limit is refused before anything is read (and when it grows past the limit
// while it is read). Never throws.
//
//   auto text = read_whole_file(path, kSettingsFileLimit);
//   if (!text && text.error().kind == FileReadError::Kind::missing) ...;
//   if (!text) return Error{fmt::format("could not read {}: {}", path.string(), text.error().text())};

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/base/result.h"

namespace pivra {

// Why a file could not be read.
struct FileReadError {
  enum class Kind : std::uint8_t {
    missing,      // nothing at the path (or a dangling link)
    folder,       // a folder at the path
    not_regular,  // a FIFO, socket or device
    too_large,    // larger than the limit
    failed,       // the system refused or failed: `code`
    link,         // a symbolic link, where links are not followed (ELOOP)
  };
  Kind kind = Kind::failed;
  int code = 0;             // the errno value (ENOENT, EISDIR for missing and folder)
  std::uint64_t limit = 0;  // too_large: the limit in bytes

  // One phrase for the user, in the style of the system's texts: "No such
  // file or directory", "Is a directory", "Not a regular file", "Larger than
  // 64 KiB", "Is a symbolic link", or the system's text for `code`.
  std::string text() const;

  bool operator==(const FileReadError&) const = default;
};

// The whole content of the regular file at `path`, at most `max_bytes`.
Result<std::string, FileReadError> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes);

// The same for a file of the program's own data folder: a link at the name
// is read through only when it leads to a regular file of this user (a
// dotfile manager's link, stored_file_target); any other link is refused.
Result<std::string, FileReadError> read_stored_file(const std::filesystem::path& path, std::size_t max_bytes);

} // namespace pivra

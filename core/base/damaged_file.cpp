/*
 * Turns a failed load into a kept backup and one line on standard error. set_unreadable_file_aside
 * drops the cases where no file is stored and passes the rest on to set_damaged_file_aside.
 */
#include "core/base/damaged_file.h"

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "core/base/atomic_file.h"

namespace pivra {

void set_damaged_file_aside(const std::filesystem::path& path, std::optional<std::string_view> bytes, bool secret,
                            std::string_view why) {
  Result<bool> kept = keep_aside(path, bytes, secret);
  std::string line;
  if (!kept) {
    line = fmt::format("[pivra] {}: {}; {}\n", path.string(), why, kept.error().message);
  } else if (*kept) {
    line = fmt::format("[pivra] {}: {}; a copy is kept as {}\n", path.string(), why, backup_path(path).string());
  } else {
    // Nothing was worth keeping, such as a folder or FIFO at the path, so the line mentions no
    // copy.
    line = fmt::format("[pivra] {}: {}\n", path.string(), why);
  }
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void set_unreadable_file_aside(const std::filesystem::path& path, const FileReadError& error, bool secret) {
  // A file standing where a folder of the path should be: there is no
  // stored file either.
  if (error.kind == FileReadError::Kind::missing || error.code == ENOTDIR) return;
  // With no bytes to write, keep_aside links or moves the file itself to the backup name.
  set_damaged_file_aside(path, std::nullopt, secret, fmt::format("could not read it: {}", error.text()));
}

} // namespace pivra

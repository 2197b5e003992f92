/*
 * Turns autostart on and off by writing or removing one desktop entry file, and keeps no on/off
 * flag of its own. Answers come from the file system: set_enabled ends in is_enabled, and
 * starts_this_program asks it first, then looks for the Exec line. That line is built by the same
 * quoting function for writing and for comparing, so the two must change together. File errors are
 * returned as sentences.
 */
#include "app/shell/autostart_entry.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "core/base/atomic_file.h"

namespace pivra {
namespace {

constexpr std::string_view kNoFolder = "could not determine the autostart folder";

Error file_error(std::string_view what, const std::filesystem::path& path, const std::error_code& error) {
  return Error{fmt::format("could not {} {}: {}", what, path.string(), error.message())};
}

} // namespace

std::optional<std::filesystem::path> autostart_folder(const EnvLookup& env) {
  std::optional<std::string> config = env("XDG_CONFIG_HOME");
  // An empty variable counts as unset and falls through to HOME.
  if (config && !config->empty()) return std::filesystem::path(*config) / "autostart";
  std::optional<std::string> home = env("HOME");
  if (home && !home->empty()) return std::filesystem::path(*home) / ".config" / "autostart";
  return std::nullopt;
}

// The desktop entry rules: inside double quotes a backslash escapes '"', '`',
// '$' and '\'; the value itself then escapes each backslash once more, and
// '%' is written '%%' because Exec gives it the meaning of a field code.
std::string desktop_exec_quote(std::string_view program) {
  std::string quoted = "\"";
  for (char c : program) {
    switch (c) {
      case '"':
      case '`':
      case '$': quoted += "\\\\"; quoted += c; break;
      // One backslash becomes four: two from the quoting, each doubled by the value's own
      // escaping.
      case '\\': quoted += "\\\\\\\\"; break;
      case '%': quoted += "%%"; break;
      default: quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

std::string autostart_entry_text(const std::filesystem::path& program) {
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Pivra\n"
      "Comment=Pivra - the dynamic island any app can talk to\n"
      "Exec={}\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n",
      desktop_exec_quote(program.string()));
}

Result<bool> AutostartEntry::is_enabled() const {
  // With an empty folder, file() would be a relative name in the working folder.
  if (folder_.empty()) return Error{std::string(kNoFolder)};
  std::error_code error;
  bool present = std::filesystem::is_regular_file(file(), error);
  // A missing file means off; other errors, such as a denied folder, are reported.
  if (error && error != std::errc::no_such_file_or_directory) return file_error("read", file(), error);
  return present;
}

Result<bool> AutostartEntry::starts_this_program() const {
  Result<bool> present = is_enabled();
  if (!present || !*present) return present;
  std::ifstream in(file(), std::ios::binary);
  const std::string wanted = "Exec=" + desktop_exec_quote(program_.string());
  for (std::string line; std::getline(in, line);) {
    // The whole line must match, so the same program written without quotes or with an argument
    // does not count.
    if (line == wanted) return true;
  }
  // End of file does not set badbit, so this is a read error; EIO stands in when errno is 0.
  if (in.bad()) return file_error("read", file(), std::error_code(errno ? errno : EIO, std::generic_category()));
  return false;
}

Result<bool> AutostartEntry::set_enabled(bool enabled) {
  if (folder_.empty()) return Error{std::string(kNoFolder)};
  std::error_code error;
  if (!enabled) {
    // remove reports no error for a file that is already gone, so switching off twice succeeds.
    std::filesystem::remove(file(), error);
    if (error) return file_error("remove", file(), error);
    return is_enabled();
  }
  std::filesystem::create_directories(folder_, error);
  if (error) return file_error("create", folder_, error);
  // Whatever stands at the entry's name (a link elsewhere, a FIFO) is
  // replaced, never opened.
  if (std::optional<AtomicWriteFailure> failed = try_write_file_atomic(file(), autostart_entry_text(program_), false)) {
    return file_error("write", failed->path, std::error_code(failed->code, std::generic_category()));
  }
  return is_enabled();
}

} // namespace pivra

/*
 * Creates, replaces or removes a symbolic link to the tool in the user's home folder and reports
 * whether a terminal can use it. set_cli_on_path_impl makes the tool path absolute, hands over to
 * enable or disable, and then reads the status again from disk instead of deriving it from the
 * request. Switching and status reading both classify the link's place through inspect_link, so
 * they agree on which link counts as ours. Nothing is remembered between calls; the file system is
 * the only record.
 */
#include "app/cli_tool/cli_on_path.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fmt/format.h>

#include "core/base/os_error.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotInstalled = "the pivra command-line tool is not installed with this copy of Pivra";

Error environment_error(const std::string& reason) {
  return Error{"could not open the user environment: " + reason};
}

Error path_error(const std::string& reason) { return Error{"could not update PATH: " + reason}; }

std::string os_error_at(const fs::path& path, int code) {
  return fmt::format("{}: {}", path.string(), os_error_text(code));
}

enum class LinkState {
  absent,       // nothing in its place
  ours,         // a link that resolves to this copy's tool
  replaceable,  // a dangling link, or a link to another copy's tool
  foreign,      // a file, a folder, or a link to another program
};

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Another copy's tool: a regular file named like ours at the end of the links.
bool is_other_tool(const fs::path& link) {
  std::error_code error;
  // canonical follows the whole chain, so only the final name counts: a link to x/tool that itself
  // links to y/pivra passes. A chain that cannot be resolved gives false.
  const fs::path target = fs::canonical(link, error);
  if (error) return false;
  const std::string name = target.filename().string();
  return (name == "pivra" || name == "pivra.exe") && fs::is_regular_file(target, error);
}

Result<LinkState> inspect_link(const fs::path& link, const fs::path& tool) {
  struct stat own {};
  if (::lstat(link.c_str(), &own) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return LinkState::absent;
    return Error{os_error_at(link, errno)};
  }
  if (!S_ISLNK(own.st_mode)) return LinkState::foreign;
  struct stat target {};
  if (::stat(link.c_str(), &target) != 0) {
    // A chain that loops reaches no program, so it counts as dangling. Other failures, such as a
    // denied permission, are reported, and the link stays.
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return LinkState::replaceable;
    return Error{os_error_at(link, errno)};
  }
  struct stat ours {};
  // This test has to come before the name test, which a tool of ours named pivra would also pass
  // as another copy's. If the tool cannot be read, no link counts as ours.
  if (::stat(tool.c_str(), &ours) == 0 && same_file(target, ours)) return LinkState::ours;
  return is_other_tool(link) ? LinkState::replaceable : LinkState::foreign;
}

// A new link beside the old one, renamed over it: the name is never missing.
Status replace_link(const fs::path& link, const fs::path& tool) {
  // The temporary name lies in the link's own folder because rename cannot cross file systems. A
  // leftover with the same process id is unlinked first, or symlink would fail with EEXIST.
  const fs::path temporary = link.parent_path() / fmt::format(".pivra-link-{}.tmp", ::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(tool.c_str(), temporary.c_str()) != 0) return path_error(os_error_at(temporary, errno));
  if (::rename(temporary.c_str(), link.c_str()) != 0) {
    // Saved before unlink, which may change errno.
    const int code = errno;
    ::unlink(temporary.c_str());
    return path_error(os_error_at(link, code));
  }
  return {};
}

Status enable(const fs::path& link, const fs::path& tool) {
  std::error_code error;
  fs::create_directories(link.parent_path(), error);
  if (error) return environment_error(os_error_at(link.parent_path(), error.value()));
  Result<LinkState> state = inspect_link(link, tool);
  if (!state) return path_error(state.error().message);
  switch (*state) {
    case LinkState::ours: return {};
    case LinkState::absent:
      // symlink fails if something has appeared here since the inspection, so a newcomer is not
      // overwritten.
      if (::symlink(tool.c_str(), link.c_str()) != 0) return path_error(os_error_at(link, errno));
      return {};
    case LinkState::replaceable: return replace_link(link, tool);
    case LinkState::foreign: break;
  }
  return path_error(fmt::format("{} already exists and is not a link to a pivra tool; it was left as it is",
                                link.string()));
}

Status disable(const fs::path& link, const fs::path& tool) {
  Result<LinkState> state = inspect_link(link, tool);
  if (!state) return path_error(state.error().message);
  if (*state != LinkState::ours) return {};
  if (::unlink(link.c_str()) != 0 && errno != ENOENT) return path_error(os_error_at(link, errno));
  return {};
}

// Whether `folder` is one of the folders of a PATH value.
bool on_search_path(const fs::path& folder, const std::string& search_path) {
  // With "/a:/b" the entries are "/a" (start 0, end 2) and "/b" (start 3, end 5); start then
  // becomes 6, past the size of 5, and the loop ends.
  std::size_t start = 0;
  while (start <= search_path.size()) {
    const std::size_t end = std::min(search_path.find(':', start), search_path.size());
    const fs::path entry = search_path.substr(start, end - start);
    std::error_code error;
    // equivalent compares the folders reached, not their spelling, so a trailing slash or a route
    // through a link matches; a folder that does not exist gives false.
    if (entry.is_absolute() && fs::equivalent(entry, folder, error)) return true;
    start = end + 1;
  }
  return false;
}

std::optional<fs::path> password_entry_home() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no suggestion, hence the fallback size. The strings in entry
  // point into this buffer, so the home is copied into a path before returning.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  if (found->pw_dir == nullptr || *found->pw_dir == '\0') return std::nullopt;
  return fs::path(found->pw_dir);
}

} // namespace

nlohmann::ordered_json cli_status_json(const CliStatus& status) {
  nlohmann::ordered_json json;
  json["available"] = status.available;
  json["dir"] = status.dir ? nlohmann::ordered_json(*status.dir) : nlohmann::ordered_json(nullptr);
  json["on_path"] = status.on_path;
  json["command"] = status.command ? nlohmann::ordered_json(*status.command) : nlohmann::ordered_json(nullptr);
  return json;
}

std::optional<fs::path> user_home_folder(const EnvLookup& env) {
  if (std::optional<std::string> home = env("HOME"); home && !home->empty()) return fs::path(*home);
  return password_entry_home();
}

fs::path cli_link_path(const fs::path& home) { return home / ".local" / "bin" / "pivra"; }

CliStatus read_cli_status(const std::optional<fs::path>& tool, const std::optional<fs::path>& home,
                          const EnvLookup& env) {
  if (!tool) return CliStatus{};
  CliStatus status;
  status.available = true;
  // The text goes into JSON, and dump throws by default on bytes that are not UTF-8, which a path
  // may hold.
  status.dir = sanitize_utf8(tool->parent_path().string());
  if (home) {
    const fs::path link = cli_link_path(*home);
    Result<LinkState> state = inspect_link(link, *tool);
    // A failed inspection reads as not linked, because a status has no place for an error.
    status.on_path = state && *state == LinkState::ours;
    if (status.on_path) {
      status.command = on_search_path(link.parent_path(), env("PATH").value_or("")) ? "pivra" : "~/.local/bin/pivra";
    }
  }
  return status;
}

Result<CliStatus> set_cli_on_path_impl(bool enabled, const std::optional<fs::path>& tool,
                                       const std::optional<fs::path>& home) {
  if (!tool) return Error{kNotInstalled};
  if (!home) return environment_error("no home folder is known for this user");
  std::error_code error;
  // A relative link text is resolved from the link's folder, not the current one: bin/pivra would
  // lead to ~/.local/bin/bin/pivra.
  const fs::path target = fs::absolute(*tool, error);
  if (error) return path_error(os_error_at(*tool, error.value()));
  const fs::path link = cli_link_path(*home);
  Status changed = enabled ? enable(link, target) : disable(link, target);
  if (!changed) return changed.take_error();
  return read_cli_status(tool, home);
}

// linked_before has to be read before the switch, since the link's state afterwards no longer
// tells what was there.
std::string cli_link_report(bool enabled, bool linked_before, const fs::path& link, const fs::path& tool) {
  const std::string link_text = sanitize_utf8(link.string());
  if (!enabled) {
    if (linked_before) return "Removed the link " + link_text;
    return "No link to this copy's pivra at " + link_text;
  }
  std::error_code error;
  const std::string target = sanitize_utf8(fs::absolute(tool, error).string());
  if (linked_before) return link_text + " already links to " + target;
  return "Linked " + link_text + " -> " + target;
}

} // namespace pivra

/*
 * Builds a map from program file to display name and answers lookups from it. Loading goes folder
 * by folder: collect and sort the entry files, claim each id, parse the text, resolve the program
 * word to a path and key the name by that file's device and inode. A lookup takes the same key
 * from the running program's path, so links and differing spellings of a path meet at one entry.
 * Whatever fails along the way drops that one file and the load goes on.
 */
#include "app/foreground/desktop_entries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/base/read_file.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

// Enough for every real installation; a folder tree beyond it is not one.
constexpr int kMaxFolderDepth = 8;
// Counted separately for each applications folder. The walk stops there before sorting, so which
// files make the cut depends on the order of the walk.
constexpr std::size_t kMaxEntryFiles = 20000;

std::string_view trim_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The escapes of a string value: \s \n \t \r \\.
std::string unescape_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    switch (next) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      // Unknown escapes keep their backslash. Exec relies on this: in "a\"b" the escaped quote
      // passes through unchanged for exec_program to handle.
      default: out += '\\', out += next; break;
    }
  }
  return out;
}

// The program word of an Exec value: quoted with double quotes (inside
// which a backslash keeps the next character) or up to the first blank.
std::optional<std::string> exec_program(std::string_view exec) {
  std::size_t i = exec.find_first_not_of(" \t");
  if (i == std::string_view::npos) return std::nullopt;
  std::string word;
  if (exec[i] == '"') {
    for (++i; i < exec.size() && exec[i] != '"'; ++i) {
      // Stepping over the backslash here also keeps an escaped quote from ending the loop, as the
      // loop condition never sees it.
      if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
      word += exec[i];
    }
    if (i == exec.size()) return std::nullopt;  // no closing quote
  } else {
    const std::size_t end = exec.find_first_of(" \t", i);
    word = exec.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
  }
  if (word.empty()) return std::nullopt;
  return word;
}

// Identifies a file by what it is rather than by its path. stat follows links, so a link and its
// target give the same key; folders, FIFOs and dangling links give none.
std::optional<std::pair<dev_t, ino_t>> file_key(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return std::make_pair(info.st_dev, info.st_ino);
}

// Where a program word leads: a path as it stands, a bare name through the
// search path's folders (the first executable file).
std::optional<std::string> resolve_program(const std::string& program, std::string_view search_path) {
  if (program.find('/') != std::string::npos) {
    // A relative path with a slash has no known starting folder, so it is not resolved.
    if (program.front() != '/') return std::nullopt;
    return program;
  }
  std::size_t start = 0;
  // The search for ':' gives npos on the last piece, which min turns into the text's end; start
  // then passes the size and the loop ends. "/a::/b" gives "/a", an empty piece that is skipped,
  // and "/b".
  while (start <= search_path.size()) {
    const std::size_t end = std::min(search_path.find(':', start), search_path.size());
    const std::string_view folder = search_path.substr(start, end - start);
    if (!folder.empty() && folder.front() == '/') {
      std::string candidate = std::string(folder) + "/" + program;
      // Folders usually pass the X_OK check too, so file_key is needed to insist on a regular
      // file.
      if (::access(candidate.c_str(), X_OK) == 0 && file_key(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

// The desktop file id: the path below the applications folder, with "-" for
// each folder separator.
std::string entry_id(const fs::path& relative) {
  std::string id = relative.generic_string();
  std::replace(id.begin(), id.end(), '/', '-');
  return id;
}

// A folder that does not exist sets `error` and gives an empty list. An error midway ends the walk
// but keeps what was found.
std::vector<fs::path> entry_files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    // Entries directly in `folder` have depth 0, so files up to eight folders down are still
    // found.
    if (walk.depth() >= kMaxFolderDepth) walk.disable_recursion_pending();
    if (walk->path().extension() == ".desktop") files.push_back(walk->path());
    if (files.size() >= kMaxEntryFiles) break;
  }
  // Directory order is arbitrary. Sorting makes it repeatable which of several entries for one
  // program is read first and so wins.
  std::sort(files.begin(), files.end());
  return files;
}

} // namespace

std::optional<DesktopEntry> parse_desktop_entry(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  std::optional<std::string> group;
  bool seen_main_group = false;
  std::optional<std::string> name;
  std::optional<std::string> exec;
  DesktopEntry entry;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_blanks(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // The size check turns away "[]", a group without a name.
      if (line.back() != ']' || line.size() < 3) return std::nullopt;
      group = std::string(line.substr(1, line.size() - 2));
      if (*group == "Desktop Entry") {
        if (seen_main_group) return std::nullopt;  // the group twice
        seen_main_group = true;
      }
      continue;
    }
    const std::size_t equals = line.find('=');
    // Tested before the group is looked at, so a malformed line in any group rejects the whole
    // file.
    if (!group || equals == std::string_view::npos || equals == 0) return std::nullopt;
    if (*group != "Desktop Entry") continue;
    const std::string_view key = trim_blanks(line.substr(0, equals));
    const std::string_view value = trim_blanks(line.substr(equals + 1));
    // The key must be exactly "Name", which leaves out translations such as "Name[de]". The first
    // Name and Exec count, whereas a later Hidden replaces an earlier one.
    if (key == "Name" && !name) name = unescape_value(value);
    if (key == "Exec" && !exec) exec = unescape_value(value);
    if (key == "Hidden") entry.hidden = value == "true";
  }
  if (!name || !exec) return std::nullopt;
  // The string escapes have already been undone at this point. Quoting is a second layer on top of
  // them, so the order cannot be swapped.
  std::optional<std::string> program = exec_program(*exec);
  if (!program) return std::nullopt;
  entry.name = std::move(*name);
  entry.program = std::move(*program);
  return entry;
}

DesktopEntries DesktopEntries::load(const std::vector<fs::path>& folders, std::string_view search_path) {
  DesktopEntries entries;
  std::set<std::string> seen_ids;
  for (const fs::path& folder : folders) {
    for (const fs::path& file : entry_files(folder)) {
      // The id is claimed before the file is read, so a user's entry hides the system's one even
      // when it is marked hidden or cannot be parsed. "sub/bare.desktop" claims
      // "sub-bare.desktop".
      if (!seen_ids.insert(entry_id(file.lexically_relative(folder))).second) continue;
      auto text = read_whole_file(file, kMaxDesktopEntryBytes);
      if (!text) continue;
      std::optional<DesktopEntry> entry = parse_desktop_entry(*text);
      if (!entry || entry->hidden) continue;
      std::optional<std::string> program = resolve_program(entry->program, search_path);
      if (!program) continue;
      // emplace leaves an existing key alone, which is how the first entry read for a program
      // keeps its name.
      if (std::optional<FileKey> key = file_key(*program)) entries.names_.emplace(*key, std::move(entry->name));
    }
  }
  return entries;
}

std::optional<std::string> DesktopEntries::name_of(std::string_view exe) const {
  if (names_.empty()) return std::nullopt;
  // The file is examined on each call, so `exe` must still exist at that path for its name to be
  // found.
  std::optional<FileKey> key = file_key(std::string(exe));
  if (!key) return std::nullopt;
  auto found = names_.find(*key);
  if (found == names_.end()) return std::nullopt;
  return found->second;
}

// The order of the result matters: load lets earlier folders hide later ones, so the user's folder
// has to come first. Folders are not checked for existence here.
std::vector<fs::path> application_folders(const EnvLookup& env) {
  std::vector<fs::path> folders;
  auto absolute = [](const std::optional<std::string>& value) { return value && !value->empty() && value->front() == '/'; };
  const std::optional<std::string> data_home = env("XDG_DATA_HOME");
  if (absolute(data_home)) {
    folders.push_back(fs::path(*data_home) / "applications");
  } else if (const std::optional<std::string> home = env("HOME"); absolute(home)) {
    folders.push_back(fs::path(*home) / ".local/share/applications");
  }
  std::optional<std::string> data_dirs = env("XDG_DATA_DIRS");
  if (!data_dirs || data_dirs->empty()) data_dirs = "/usr/local/share:/usr/share";
  std::size_t start = 0;
  while (start <= data_dirs->size()) {
    const std::size_t end = std::min(data_dirs->find(':', start), data_dirs->size());
    const std::string folder = data_dirs->substr(start, end - start);
    if (!folder.empty() && folder.front() == '/') folders.push_back(fs::path(folder) / "applications");
    start = end + 1;
  }
  return folders;
}

const DesktopEntries& installed_desktop_entries() {
  // Initialising a local static is thread-safe and happens once, so programs installed later are
  // not seen until the process restarts.
  static const DesktopEntries entries = [] {
    const char* path = std::getenv("PATH");
    return DesktopEntries::load(application_folders(), path ? path : "/usr/local/bin:/usr/bin:/bin");
  }();
  return entries;
}

} // namespace pivra

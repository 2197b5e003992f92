/*
 * Finds the Downloads folder from an environment lookup and the user-dirs.dirs text, without
 * checking that the folder exists. The configuration folder is settled first, then the file is
 * read and parsed, and the result counts only when it differs from the home folder. Whatever goes
 * wrong with the file ends in the same fallback, Downloads under HOME; only an unset or empty HOME
 * gives no answer.
 */
#include "core/base/downloads_folder.h"

#include <string_view>

#include "core/base/read_file.h"

namespace pivra {
namespace {

constexpr std::size_t kUserDirsLimit = 64 * 1024;

// The value of XDG_DOWNLOAD_DIR="..." in user-dirs.dirs: "$HOME/x" or an
// absolute path, with backslash escapes.
std::optional<std::filesystem::path> xdg_download_dir(std::string_view text, const std::string& home) {
  // Overwritten by each valid line, so the last one wins; a malformed later line leaves the
  // earlier result standing.
  std::optional<std::filesystem::path> found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final newline the rest becomes empty, which ends the loop; npos + 1 would wrap to
    // 0 and read the same line forever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=\"";
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // The escaped character is taken as it is, so \" adds a quote to the value instead of
      // closing it.
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    if (!closed) continue;
    // The name must end right after $HOME: "$HOMEWORK/x" has 'W' at index 5, falls to the next
    // branch and is skipped because it does not start with '/'.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      value = home + value.substr(5);
    } else if (value.empty() || value.front() != '/') {
      continue;
    }
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    found = std::filesystem::path(value).lexically_normal();
  }
  return found;
}

} // namespace

std::optional<std::filesystem::path> downloads_folder(const EnvLookup& env) {
  std::optional<std::string> home = env("HOME");
  if (!home || home->empty()) return std::nullopt;
  std::optional<std::string> config = env("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is treated like an unset one.
  const std::filesystem::path config_dir =
      config && !config->empty() && config->front() == '/' ? std::filesystem::path(*config)
                                                            : std::filesystem::path(*home) / ".config";
  Result<std::string, FileReadError> dirs = read_whole_file(config_dir / "user-dirs.dirs", kUserDirsLimit);
  if (dirs) {
    std::optional<std::filesystem::path> chosen = xdg_download_dir(*dirs, *home);
    // "$HOME/" alone means the home folder itself: no Downloads folder of its own.
    std::string home_folder = *home;
    while (home_folder.size() > 1 && home_folder.back() == '/') home_folder.pop_back();
    // Both sides have lost their trailing slashes and been normalized the same way, so HOME
    // "/home/ana/" and a value of "$HOME" compare equal.
    if (chosen && *chosen != std::filesystem::path(home_folder).lexically_normal()) return chosen;
  }
  return std::filesystem::path(*home) / "Downloads";
}

} // namespace pivra

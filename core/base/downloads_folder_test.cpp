/*
 * Runs downloads_folder against a table of user-dirs.dirs texts, with a map in place of the
 * process environment. HOME is fixed at /home/ana and XDG_CONFIG_HOME points to a temporary
 * folder, so the machine's own settings play no part.
 */
#include "core/base/downloads_folder.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

// The lambda holds its own copy of the map, so the lookup stays valid after this function returns.
// A name absent from the map reads as unset.
EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(DownloadsFolder, ComesFromTheUsersDirsFileElseTheHomeFolder) {
  TempFolder config;
  struct Case {
    std::string user_dirs;  // empty: no file
    std::optional<fs::path> folder;
  };
  const Case cases[] = {
      {"", "/home/ana/Downloads"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n",
       "/home/ana/Téléchargements"},
      {"XDG_DOWNLOAD_DIR=\"/data/My \\\"Files\\\"\"\n", "/data/My \"Files\""},
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "/home/ana/Downloads"},  // the home folder itself
    {"XDG_DOWNLOAD_DIR=\"$HOME\"\n", "/home/ana/Downloads"},
      {"XDG_DOWNLOAD_DIR=\"relative/path\"\n", "/home/ana/Downloads"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/unclosed\n", "/home/ana/Downloads"},
      {"XDG_DOWNLOAD_DIR=\"$HOMEWORK/x\"\n", "/home/ana/Downloads"},
  };
  for (const Case& c : cases) {
    // The cases share one folder: without this, the text of the previous case would still be there
    // for a case that expects no file.
    fs::remove(config / "user-dirs.dirs");
    if (!c.user_dirs.empty()) write_test_file(config / "user-dirs.dirs", c.user_dirs);
    EXPECT_EQ(downloads_folder(env_of({{"HOME", "/home/ana"}, {"XDG_CONFIG_HOME", config.path().string()}})), c.folder)
        << c.user_dirs;
  }
  // Without HOME there is nothing to build even the fallback from.
  EXPECT_EQ(downloads_folder(env_of({})), std::nullopt);
}

} // namespace
} // namespace pivra

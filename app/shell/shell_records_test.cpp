/*
 * Checks how the data folder is chosen from a map that stands in for the environment, and how a
 * path is opened or revealed through a fake opener that lists each request.
 */
#include "app/shell/shell_records.h"

#include <gtest/gtest.h>

#include "app/settings/temp_folder_for_test.h"
#include "app/shell/open_or_reveal_path.h"
#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

// The lookup holds its own copy of the map, so it stays usable after the argument is gone. A name
// not in the map gives nullopt, as an unset variable would.
EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(DataFolder, ComesFromTheEnvironmentOrIsAFatalError) {
  EXPECT_EQ(*resolve_data_folder(env_of({{"PIVRA_DATA_DIR", ""}, {"APPDATA", "/x"}})), std::filesystem::path());
  // The folder is taken as it stands, spaces included, while the APPDATA value below gets a Pivra
  // subfolder.
  EXPECT_EQ(*resolve_data_folder(env_of({{"PIVRA_DATA_DIR", " /d "}})), std::filesystem::path(" /d "));
  EXPECT_EQ(*resolve_data_folder(env_of({{"APPDATA", "/x"}})), std::filesystem::path("/x/Pivra"));
  Result<std::filesystem::path> none = resolve_data_folder(env_of({}));
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message, "could not determine the app data folder");
}

TEST(OpenOrRevealPath, RevealNeedsAnExistingPathAndGivesItAbsolute) {
  TempFolder folder;
  write_test_file(folder / "photo.jpg", "x");
  test::FakeOpener opener;

  EXPECT_EQ(open_or_reveal_path(opener, (folder / "photo.jpg").string(), false), std::nullopt);
  EXPECT_EQ(opener.opened, std::vector<std::string>{(folder / "photo.jpg").string()});

  // Relative to the current directory, so the reveal has to make it absolute before the opener
  // sees it.
  std::filesystem::path relative = std::filesystem::relative(folder / "photo.jpg");
  EXPECT_EQ(open_or_reveal_path(opener, relative.string(), true), std::nullopt);
  ASSERT_EQ(opener.revealed.size(), 1u);
  EXPECT_TRUE(opener.revealed[0].is_absolute());
  EXPECT_EQ(opener.revealed[0], std::filesystem::canonical(folder / "photo.jpg"));

  // A missing file gives an error without reaching the opener, so the count stays at one.
  EXPECT_NE(open_or_reveal_path(opener, (folder / "gone.jpg").string(), true), std::nullopt);
  EXPECT_EQ(opener.revealed.size(), 1u);
}

} // namespace
} // namespace pivra

// Open hands a file to its default program, except a file that would run:
// a launcher or an executable is shown in its folder instead.

#include "app/shell/open_or_reveal_path.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/shell/shell_test_support.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

TEST(OpenOrRevealPath, FilesThatWouldRunAreOnlyShownInTheirFolder) {
  TempFolder folder;
  write_test_file(folder / "notes.txt", "text");
  write_test_file(folder / "app.desktop", "[Desktop Entry]\nExec=sh -c 'echo ran'\n");
  write_test_file(folder / "APP.DESKTOP", "[Desktop Entry]\n");
  write_test_file(folder / "tool", "#!/bin/sh\n");
  ::chmod((folder / "tool").c_str(), 0700);
  write_test_file(folder / "group-run", "#!/bin/sh\n");
  ::chmod((folder / "group-run").c_str(), 0610);
  std::filesystem::create_symlink(folder / "tool", folder / "link-to-tool");
  std::filesystem::create_directory(folder / "photos");
  struct Case {
    const char* name;
    bool revealed;
  };
  const Case cases[] = {
      {"notes.txt", false},   {"app.desktop", true}, {"APP.DESKTOP", true},  {"tool", true},
      {"group-run", true},    {"link-to-tool", true}, {"photos", false},
  };
  for (const Case& c : cases) {
    test::FakeOpener opener;
    const std::filesystem::path path = folder / c.name;
    EXPECT_EQ(open_or_reveal_path(opener, path.string(), false), std::nullopt) << c.name;
    if (c.revealed) {
      EXPECT_TRUE(opener.opened.empty()) << c.name;
      ASSERT_EQ(opener.revealed.size(), 1u) << c.name;
      EXPECT_EQ(opener.revealed[0], std::filesystem::canonical(path)) << c.name;
    } else {
      EXPECT_EQ(opener.opened, std::vector<std::string>{path.string()}) << c.name;
      EXPECT_TRUE(opener.revealed.empty()) << c.name;
    }
  }
}

} // namespace
} // namespace pivra

// Open hands a file to its default program, except a file that would run:
// a launcher, a program, a script, a Windows program or installer, an
// AppImage or a Java archive is shown in its folder instead, whatever its
// execute bit says.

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

// Files as they arrive from a browser or the phone: no execute bit, so only
// their type (name and first bytes) tells that opening them runs them.
TEST(OpenOrRevealPath, FilesOfTypesADesktopRunsAreOnlyShownWithoutAnExecuteBit) {
  TempFolder folder;
  const std::string elf = "\x7f" "ELF\x02\x01\x01" + std::string(57, '\0');
  const std::string windows_program = "MZ\x90" + std::string(61, '\0');
  const std::string ole = "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + std::string(56, '\0');
  const std::string zip = "PK\x03\x04\x14\x00\x08\x00" + std::string(56, '\0');
  struct Case {
    const char* name;
    std::string content;
    bool revealed;
  };
  const Case cases[] = {
      {"setup.exe", windows_program, true},
      {"Setup.EXE", windows_program, true},
      {"installer", windows_program, true},  // a Windows program by its bytes alone
      {"setup.exe", "not really", true},     // by its name alone
      {"package.msi", ole, true},
      {"run.bat", "@echo off\r\nstart evil.exe\r\n", true},
      {"run.cmd", "@echo off\r\n", true},
      {"Tool-x86_64.AppImage", elf, true},
      {"game.jar", zip, true},
      {"launch.jnlp", "<?xml version=\"1.0\"?><jnlp></jnlp>", true},
      {"program", elf, true},
      {"install.sh", "#!/bin/sh\necho ran\n", true},
      {"script", "#!/usr/bin/python3\nprint(1)\n", true},
      {"tool.py", "print(1)\n", true},
      {"app.desktop", "[Desktop Entry]\nExec=sh -c 'echo ran'\n", true},
      {"notes.txt", "plain words\n", false},
      {"photo.png", "\x89PNG\r\n\x1a\n" + std::string(56, '\0'), false},
      {"paper.pdf", "%PDF-1.4\n", false},
      {"archive.zip", zip, false},
  };
  for (const Case& c : cases) {
    const std::filesystem::path path = folder / c.name;
    write_test_file(path, c.content);
    ::chmod(path.c_str(), 0644);
    test::FakeOpener opener;
    EXPECT_EQ(open_or_reveal_path(opener, path.string(), false), std::nullopt) << c.name;
    if (c.revealed) {
      EXPECT_TRUE(opener.opened.empty()) << c.name << " was opened";
      EXPECT_EQ(opener.revealed, std::vector<std::filesystem::path>{std::filesystem::canonical(path)}) << c.name;
    } else {
      EXPECT_EQ(opener.opened, std::vector<std::string>{path.string()}) << c.name;
    }
  }
}

} // namespace
} // namespace pivra

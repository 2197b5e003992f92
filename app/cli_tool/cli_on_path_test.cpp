// The PATH switch on a temporary home folder: what each thing found in the
// link's place becomes, and that nothing but our own link is ever touched.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "app/cli_tool/cli_on_path.h"
#include "app/cli_tool/cli_tool_location.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

// What lies at a path, without following a link there.
struct Place {
  bool exists = false;
  // Helps tell a link that was left alone from one made anew with the same text.
  ino_t inode = 0;
  std::string link;      // the link's text
  std::string content;   // a file's bytes
  bool operator==(const Place&) const = default;
};

Place place_of(const fs::path& path) {
  struct stat info {};
  // A missing path gives the default Place, so two absences compare equal.
  if (::lstat(path.c_str(), &info) != 0) return {};
  Place place{true, info.st_ino, "", ""};
  std::error_code error;
  if (S_ISLNK(info.st_mode)) place.link = fs::read_symlink(path, error).string();
  if (S_ISREG(info.st_mode)) place.content = read_test_file(path);
  return place;
}

// Members are initialized in the order declared, so root has to stay first and home before link.
// The names matter: other_copy ends in pivra and its link may be replaced, while other_program
// ends in other and its link must stay.
struct CliOnPath : ::testing::Test {
  TempFolder root;
  const fs::path tool = root / "app/bin/pivra";
  const fs::path other_copy = root / "old/bin/pivra";
  const fs::path other_program = root / "usr/bin/other";
  const fs::path home = root / "home";
  const fs::path link = cli_link_path(home);

  void SetUp() override {
    write_test_program(tool);
    write_test_program(other_copy);
    write_test_program(other_program);
  }

  std::string left_alone() const {
    return "could not update PATH: " + link.string() + " already exists and is not a link to a pivra tool; it was left as it is";
  }
};

// Each row sets up the link's place, runs the switch once and compares the place before and after.
// An empty error means the switch must succeed, also where switching off changes nothing.
TEST_F(CliOnPath, WhatEachPlaceBecomes) {
  enum class After { our_link, unchanged, absent };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool enabled;
    std::string error;  // empty: success
    After after;
  } cases[] = {
      {"nothing there, no folder yet", [] {}, true, "", After::our_link},
      {"our link is kept as it is", [&] { fs::create_directories(link.parent_path()); fs::create_symlink(tool, link); },
       true, "", After::unchanged},
      {"a dangling link is replaced",
       [&] { fs::create_directories(link.parent_path()); fs::create_symlink(root / "gone/bin/pivra", link); }, true, "",
       After::our_link},
      {"a link to another copy's tool is replaced",
       [&] { fs::create_directories(link.parent_path()); fs::create_symlink(other_copy, link); }, true, "",
       After::our_link},
      {"a file stays", [&] { write_test_file(link, "#!/bin/sh\necho mine\n"); }, true, left_alone(), After::unchanged},
      {"a folder stays", [&] { fs::create_directories(link / "inside"); }, true, left_alone(), After::unchanged},
      {"a link to another program stays",
       [&] { fs::create_directories(link.parent_path()); fs::create_symlink(other_program, link); }, true,
       left_alone(), After::unchanged},
      {"off: our link goes", [&] { fs::create_directories(link.parent_path()); fs::create_symlink(tool, link); },
       false, "", After::absent},
      {"off: nothing there", [] {}, false, "", After::absent},
      {"off: a link to another copy's tool stays",
       [&] { fs::create_directories(link.parent_path()); fs::create_symlink(other_copy, link); }, false, "",
       After::unchanged},
      {"off: a dangling link stays",
       [&] { fs::create_directories(link.parent_path()); fs::create_symlink(root / "gone/bin/pivra", link); }, false,
       "", After::unchanged},
      {"off: a file stays", [&] { write_test_file(link, "mine"); }, false, "", After::unchanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one fixture, so the home is emptied before each. remove_all deletes links
    // without following them, which leaves the tools under root intact for later rows.
    fs::remove_all(home);
    fs::create_directories(home);
    c.arrange();
    const Place before = place_of(link);
    const Result<CliStatus> status = set_cli_on_path_impl(c.enabled, tool, home);
    const Place after = place_of(link);
    if (c.error.empty()) {
      ASSERT_TRUE(status) << status.error().message;
      // A successful switch that changes nothing means our link was already there if it was
      // switched on, but an entry that is not ours if it was switched off, so on_path is then
      // false.
      const bool ours = c.after == After::our_link || (c.after == After::unchanged && c.enabled);
      // The long form is expected because the temporary home's folder is not on the PATH the test
      // process inherits.
      const std::optional<std::string> command = ours ? std::optional<std::string>("~/.local/bin/pivra") : std::nullopt;
      EXPECT_EQ(*status, (CliStatus{true, (root / "app/bin").string(), ours, command}));
    } else {
      ASSERT_FALSE(status);
      EXPECT_EQ(status.error().message, c.error);
      EXPECT_FALSE(read_cli_status(tool, home).on_path);
    }
    switch (c.after) {
      case After::our_link:
        EXPECT_EQ(after.link, tool.string());
        // With nothing there before, the earlier inode is 0. For a replaced link the numbers
        // differ because the new link is made while the old one still holds its own.
        EXPECT_NE(after.inode, before.inode);
        break;
      case After::unchanged: EXPECT_EQ(after, before); break;
      case After::absent: EXPECT_FALSE(after.exists); break;
    }
    // The folder is missing in the row that switches off with nothing there. Elsewhere the count
    // would show a temporary link left behind by a replacement.
    if (fs::is_directory(link.parent_path())) {
      const auto entries = std::distance(fs::directory_iterator(link.parent_path()), fs::directory_iterator());
      EXPECT_EQ(entries, after.exists ? 1 : 0) << "nothing but the link is left in the folder";
    }
    // Replacing a link must not touch the tool it led to.
    EXPECT_TRUE(fs::is_regular_file(other_copy));
  }
}

// A missing tool or home still gives a readable status, but is an error for the switch. Both
// errors come before anything on disk is touched, whichever way the switch goes.
TEST_F(CliOnPath, NoToolNoHomeNoFolder) {
  EXPECT_EQ(read_cli_status(std::nullopt, home), (CliStatus{false, std::nullopt, false, std::nullopt}));
  EXPECT_EQ(cli_status_json(CliStatus{}).dump(), R"({"available":false,"dir":null,"on_path":false,"command":null})");
  EXPECT_EQ(cli_status_json(read_cli_status(tool, std::nullopt)).dump(),
            R"({"available":true,"dir":")" + (root / "app/bin").string() + R"(","on_path":false,"command":null})");

  for (bool enabled : {true, false}) {
    auto no_tool = set_cli_on_path_impl(enabled, std::nullopt, home);
    ASSERT_FALSE(no_tool);
    EXPECT_EQ(no_tool.error().message, "the pivra command-line tool is not installed with this copy of Pivra");
    auto no_home = set_cli_on_path_impl(enabled, tool, std::nullopt);
    ASSERT_FALSE(no_home);
    EXPECT_EQ(no_home.error().message, "could not open the user environment: no home folder is known for this user");
  }

  // ~/.local is a file: the folder for programs cannot be made.
  write_test_file(home / ".local", "");
  // create_directories meets the file on its way down and fails with ENOTDIR, 20 on Linux; the
  // message names the folder asked for, not the file in the way.
  auto blocked = set_cli_on_path_impl(true, tool, home);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message,
            "could not open the user environment: " + (home / ".local/bin").string() + ": Not a directory (os error 20)");
  EXPECT_EQ(read_test_file(home / ".local"), "");
}

// What a terminal types follows the PATH it inherits: the bare name only
// where the link's folder is searched, however PATH spells that folder.
TEST_F(CliOnPath, TheCommandATerminalTypes) {
  // The link must exist first, since without it the command is null whatever PATH holds. The rows
  // then differ only in PATH: a trailing slash or the route through bin-link still reaches the
  // folder, while a relative entry and an unexpanded ~ are skipped.
  ASSERT_TRUE(set_cli_on_path_impl(true, tool, home));
  fs::create_directories(root / "elsewhere");
  fs::create_directory_symlink(home / ".local/bin", root / "bin-link");
  const std::string bin = (home / ".local/bin").string();
  const struct {
    std::optional<std::string> path;
    std::optional<std::string> command;
  } cases[] = {
      {std::nullopt, "~/.local/bin/pivra"},
      {"", "~/.local/bin/pivra"},
      {"/usr/bin:" + (root / "elsewhere").string(), "~/.local/bin/pivra"},
      {"/usr/bin:" + bin, "pivra"},
      {bin + "/:/usr/bin", "pivra"},
      {(root / "bin-link").string(), "pivra"},
      {".local/bin:~/.local/bin", "~/.local/bin/pivra"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.value_or("(unset)"));
    const EnvLookup env = [&](const char* name) {
      return std::string_view(name) == "PATH" ? c.path : std::nullopt;
    };
    EXPECT_EQ(read_cli_status(tool, home, env).command, c.command);
  }
  // With the link gone, having its folder on PATH is not enough to offer a command.
  ASSERT_TRUE(set_cli_on_path_impl(false, tool, home));
  EXPECT_EQ(read_cli_status(tool, home, [&](const char*) { return std::optional<std::string>(bin); }).command,
            std::nullopt);
}

TEST_F(CliOnPath, HomeFolderAndToolLocation) {
  auto env = [](std::optional<std::string> home) {
    // home is captured by value, as the returned lookup outlives the call that made it.
    return [home](const char* name) -> std::optional<std::string> {
      return std::string_view(name) == "HOME" ? home : std::nullopt;
    };
  };
  EXPECT_EQ(user_home_folder(env("/home/u")), fs::path("/home/u"));
  // Unset or empty: the password entry's home, as a login would give it.
  const std::optional<fs::path> entry = user_home_folder(env(std::nullopt));
  // Holds only where the user running the test has a password entry with a home folder.
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->empty());
  EXPECT_EQ(user_home_folder(env("")), entry);

  EXPECT_EQ(cli_exe_beside(root / "app/pivra_app"), tool);
  EXPECT_EQ(cli_exe_beside(root / "old/pivra_app"), other_copy);
  write_test_file(root / "plain/bin/pivra", "not executable");
  fs::create_directories(root / "folder/bin/pivra");
  // None of these may count as a tool: usr/bin holds just other, plain/bin/pivra is not
  // executable, and folder/bin/pivra is a folder.
  for (const char* app : {"usr/pivra_app", "plain/pivra_app", "folder/pivra_app"}) {
    SCOPED_TRACE(app);
    EXPECT_EQ(cli_exe_beside(root / app), std::nullopt);
  }
}

} // namespace
} // namespace pivra

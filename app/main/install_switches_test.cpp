// What the installed program does for `make install` and `make uninstall` on a
// temporary home: the PATH link and the launch-at-login entry follow the
// installed copy, and only its own go at the uninstall.

#include "app/main/install_switches.h"

#include <gtest/gtest.h>

#include "app/cli_tool/cli_on_path.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

struct InstallSwitches : ::testing::Test {
  TempFolder root;
  const fs::path installed_app = root / "prefix/lib/pivra/pivra_app";
  const fs::path installed_tool = root / "prefix/lib/pivra/bin/pivra";
  const fs::path build_app = root / "build/app/pivra_app";
  const fs::path build_tool = root / "build/app/bin/pivra";
  const fs::path home = root / "home";
  const fs::path autostart = root / "home/.config/autostart";
  AutostartEntry installed_entry{autostart, installed_app};
  AutostartEntry build_entry{autostart, build_app};

  void SetUp() override {
    for (const fs::path& program : {installed_app, installed_tool, build_app, build_tool}) write_test_program(program);
  }

  fs::path link_target() const {
    std::error_code error;
    return fs::read_symlink(cli_link_path(home), error);
  }
};

TEST_F(InstallSwitches, TheInstalledCopyTakesOverWhatTheUserSwitchedOn) {
  // Switched on earlier from the build tree.
  ASSERT_TRUE(set_cli_on_path_impl(true, build_tool, home).ok());
  ASSERT_TRUE(build_entry.set_enabled(true).ok());

  EXPECT_EQ(take_over_as_installed(installed_entry, installed_tool, home), std::vector<std::string>{});
  EXPECT_EQ(link_target(), installed_tool);
  EXPECT_TRUE(*installed_entry.starts_this_program());

  EXPECT_EQ(let_go_when_uninstalled(installed_entry, installed_tool, home), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(fs::symlink_status(cli_link_path(home))));
  EXPECT_FALSE(*installed_entry.is_enabled());
}

TEST_F(InstallSwitches, NoLoginEntryIsMadeAndAnotherCopyKeepsItsOwn) {
  EXPECT_EQ(take_over_as_installed(installed_entry, installed_tool, home), std::vector<std::string>{});
  EXPECT_EQ(link_target(), installed_tool);  // the install puts pivra on PATH
  EXPECT_FALSE(*installed_entry.is_enabled());

  // Switched over to the build tree's copy afterwards: the uninstall leaves them.
  ASSERT_TRUE(set_cli_on_path_impl(true, build_tool, home).ok());
  ASSERT_TRUE(build_entry.set_enabled(true).ok());
  EXPECT_EQ(let_go_when_uninstalled(installed_entry, installed_tool, home), std::vector<std::string>{});
  EXPECT_EQ(link_target(), build_tool);
  EXPECT_TRUE(*build_entry.starts_this_program());
  EXPECT_FALSE(*installed_entry.starts_this_program());
}

TEST_F(InstallSwitches, FailuresAreReportedAndTheRestIsStillDone) {
  // Someone else's program where the link goes: left as it is, and said so.
  fs::create_directories(cli_link_path(home).parent_path());
  write_test_program(cli_link_path(home));
  ASSERT_TRUE(build_entry.set_enabled(true).ok());
  const auto failures = take_over_as_installed(installed_entry, installed_tool, home);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("already exists and is not a link to a pivra tool"), std::string::npos) << failures[0];
  EXPECT_TRUE(*installed_entry.starts_this_program());

  AutostartEntry nowhere{fs::path(), installed_app};
  EXPECT_EQ(let_go_when_uninstalled(nowhere, installed_tool, std::nullopt).size(), 2u);
}

} // namespace
} // namespace pivra

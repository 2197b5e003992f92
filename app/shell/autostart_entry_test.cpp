/*
 * Checks the autostart entry in temporary folders, first directly and then through the command
 * table. The folder rules run on a made-up environment, and the quoting on a table of programs
 * with their expected Exec values. The command test puts three fake applications with different
 * managed entries behind one table: a usable folder, one that cannot be created, and an empty one.
 */
#include "app/shell/autostart_entry.h"

#include <gtest/gtest.h>

#include "app/settings/temp_folder_for_test.h"
#include "app/shell/autostart_commands.h"
#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

EnvLookup env_of(std::map<std::string, std::string> values) {
  // Captures the map by value, as the returned lookup outlives the parameter.
  return [values](const char* name) -> std::optional<std::string> {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(AutostartFolder, ComesFromTheConfigFolderOrHome) {
  EXPECT_EQ(autostart_folder(env_of({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}})), std::filesystem::path("/c/autostart"));
  EXPECT_EQ(autostart_folder(env_of({{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}})),
            std::filesystem::path("/h/.config/autostart"));
  EXPECT_EQ(autostart_folder(env_of({})), std::nullopt);
}

TEST(AutostartEntry, ExecQuotesWhatTheDesktopWouldExpand) {
  struct Case {
    std::string program;
    std::string exec;
  };
  // Raw strings show the exact characters of the file: a dollar sign gets two backslashes before
  // it, a backslash becomes four.
  const std::vector<Case> cases = {
      {"/opt/pivra/pivra_app", R"("/opt/pivra/pivra_app")"},
      {"/home/a b/pivra_app", R"("/home/a b/pivra_app")"},
      {"/x/$HOME/`id`/\"q\"", R"("/x/\\$HOME/\\`id\\`/\\"q\\"")"},
      {"/x/back\\slash", R"("/x/back\\\\slash")"},
      {"/x/100%/%f", R"("/x/100%%/%%f")"},
  };
  for (const Case& c : cases) EXPECT_EQ(desktop_exec_quote(c.program), c.exec) << c.program;
}

TEST(AutostartEntry, OnWritesTheEntryOffRemovesIt) {
  TempFolder folder;
  AutostartEntry entry(folder / "config" / "autostart", "/opt/pivra/pivra_app");
  // Neither config nor autostart exists yet, which must read as off, not as an error; set_enabled
  // then creates both.
  EXPECT_EQ(*entry.is_enabled(), false);

  Result<bool> on = entry.set_enabled(true);
  ASSERT_TRUE(on.ok()) << on.error().message;
  EXPECT_TRUE(*on);
  EXPECT_EQ(read_test_file(folder / "config" / "autostart" / "pivra.desktop"),
            "[Desktop Entry]\nType=Application\nName=Pivra\n"
            "Comment=Pivra - the dynamic island any app can talk to\nExec=\"/opt/pivra/pivra_app\"\n"
            "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "config" / "autostart" / "pivra.desktop.tmp"));

  EXPECT_EQ(*entry.set_enabled(false), false);
  EXPECT_FALSE(std::filesystem::exists(entry.file()));
  EXPECT_EQ(*entry.set_enabled(false), false);  // already off
}

TEST(AutostartCommands, ReplyWhetherTheEntryIsOnOrTheFacilitysError) {
  TempFolder folder;
  // A regular file where a parent folder is needed makes create_directories fail.
  write_test_file(folder / "blocker", "a file");
  test::FakeApp fake;
  CommandTable table;
  register_autostart_commands(table);
  // Managed after the commands are registered, which works because the handlers look the entry up
  // at each call.
  fake.app->states().manage(std::make_shared<AutostartEntry>(folder / "autostart", "/p"));

  EXPECT_EQ(test::call_sync(fake.app, table, "get_autostart").value().json, "false");
  EXPECT_EQ(test::call_async(fake, table, "set_autostart", Json{{"enabled", true}}).value().json, "true");
  EXPECT_EQ(test::call_sync(fake.app, table, "get_autostart").value().json, "true");
  // The string "yes" must be refused, not converted to true.
  EXPECT_FALSE(test::call_async(fake, table, "set_autostart", Json{{"enabled", "yes"}}).ok());

  test::FakeApp blocked;
  blocked.app->states().manage(std::make_shared<AutostartEntry>(folder / "blocker" / "autostart", "/p"));
  CommandResult failed = test::call_async(blocked, table, "set_autostart", Json{{"enabled", true}});
  ASSERT_FALSE(failed.ok());
  // Tests just the start, as the rest holds a temporary path and the system's message.
  EXPECT_EQ(failed.error().sentence.rfind("could not create ", 0), 0u) << failed.error().sentence;

  test::FakeApp homeless;
  homeless.app->states().manage(std::make_shared<AutostartEntry>(std::filesystem::path(), "/p"));
  EXPECT_EQ(test::call_sync(homeless.app, table, "get_autostart").error().sentence,
            "could not determine the autostart folder");
}

} // namespace
} // namespace pivra

// `make install` and `make uninstall` as their rules run them (cmake --install
// and cmake/uninstall.cmake) into a temporary prefix whose name needs quoting,
// for a user with a temporary home who had switched launch at login, the PATH
// link and the coding agents' hooks on from the build tree: the install puts
// both programs, the icon and a menu entry whose Exec starts the installed
// pivra_app on a private display (copied where menus look, as the prefix is
// not among those folders), and moves the login entry, the link and the hooks
// to the installed copy; the uninstall takes them away, keeps the user's own
// hooks and leaves nothing of Pivra's in the prefix.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/main/e2e/app_process.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The value of `key` in a desktop entry, with the entry's own escapes read.
std::optional<std::string> entry_value(const fs::path& entry, const std::string& key) {
  std::ifstream in(entry);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value;
    for (std::size_t i = key.size() + 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        const char next = line[++i];
        value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
      } else {
        value += line[i];
      }
    }
    return value;
  }
  return std::nullopt;
}

// The program an Exec value names: one quoted word, its '"', '`', '$' and '\'
// after a backslash, "%%" for '%'.
std::optional<std::string> exec_program(const std::string& exec) {
  if (exec.size() < 2 || exec.front() != '"' || exec.back() != '"') return std::nullopt;
  std::string program;
  for (std::size_t i = 1; i + 1 < exec.size(); ++i) {
    if (exec[i] == '\\' && i + 2 < exec.size()) {
      program += exec[++i];
    } else if (exec[i] == '%' && exec[i + 1] == '%') {
      program += exec[++i];
    } else {
      program += exec[i];
    }
  }
  return program;
}

// The program each hook entry of a settings file starts: Claude Code's
// "command" as it stands, else the first word of the command line unquoted
// as sh does ('...' with '\'' inside).
std::vector<std::string> hook_programs(const fs::path& settings) {
  std::ifstream in(settings);
  const nlohmann::json file = nlohmann::json::parse(in, nullptr, false);
  std::vector<std::string> programs;
  if (!file.is_object() || !file.contains("hooks")) return programs;
  for (const auto& [event, groups] : file["hooks"].items()) {
    for (const auto& group : groups) {
      for (const auto& entry : group["hooks"]) {
        const std::string command = entry.value("command", "");
        if (entry.contains("args") || command.empty() || command.front() != '\'') {
          programs.push_back(entry.contains("args") ? command : command.substr(0, command.find(' ')));
          continue;
        }
        std::string program;
        for (std::size_t i = 1; i < command.size(); ++i) {
          if (command.compare(i, 4, "'\\''") == 0) {
            program += '\'';
            i += 3;
          } else if (command[i] == '\'') {
            break;
          } else {
            program += command[i];
          }
        }
        programs.push_back(program);
      }
    }
  }
  return programs;
}

std::size_t count_of(const std::vector<std::string>& words, const std::string& word) {
  return static_cast<std::size_t>(std::count(words.begin(), words.end(), word));
}

std::vector<std::string> everything_under(const fs::path& folder) {
  std::vector<std::string> found;
  std::error_code error;
  if (!fs::exists(folder, error)) return found;
  for (const auto& item : fs::recursive_directory_iterator(folder, error)) found.push_back(item.path().string());
  return found;
}

TEST(Install, TheMenuEntryStartsTheInstalledProgramAndUninstallLeavesNothing) {
  TempFolder root;
  const fs::path prefix = root / "opt/pre fix $x%";
  const fs::path home = root / "home";
  const fs::path login_entry = home / ".config/autostart/pivra.desktop";
  const fs::path path_link = home / ".local/bin/pivra";
  const fs::path installed_app = prefix / "lib/pivra/pivra_app";
  const fs::path installed_tool = prefix / "lib/pivra/bin/pivra";
  const fs::path menu_copy = home / ".local/share/applications/pivra.desktop";
  const fs::path claude_settings = home / ".claude/settings.json";
  const fs::path codex_hooks = home / ".codex/hooks.json";
  const test::EnvChanges as_user{{"HOME", home.string()},          {"XDG_CONFIG_HOME", std::nullopt},
                                 {"XDG_DATA_HOME", std::nullopt},  {"XDG_DATA_DIRS", std::nullopt},
                                 {"CLAUDE_CONFIG_DIR", std::nullopt}, {"CODEX_HOME", std::nullopt},
                                 {"GEMINI_CLI_HOME", std::nullopt}, {"USERPROFILE", std::nullopt},
                                 {"DESTDIR", std::nullopt}};

  // Switched on earlier while pivra_app ran from the build tree.
  const fs::path build_tool = fs::path(PIVRA_APP_EXE).parent_path() / "bin/pivra";
  fs::create_directories(path_link.parent_path());
  fs::create_symlink(build_tool, path_link);
  write_test_file(login_entry, "[Desktop Entry]\nType=Application\nName=Pivra\nExec=\"" PIVRA_APP_EXE "\"\n");
  // The agents' hooks, set up by the build tree's tool beside the user's own.
  const std::string own_hook = R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"notify-send done"}]}]}})";
  write_test_file(claude_settings, own_hook);
  write_test_file(codex_hooks, own_hook);
  const auto hooked = test::run_tool({build_tool.string(), "agents", "install"}, as_user, 60s);
  ASSERT_EQ(hooked.exit_code, 0) << hooked.out << hooked.err;
  for (const fs::path& settings : {claude_settings, codex_hooks}) {
    ASSERT_GT(count_of(hook_programs(settings), build_tool.string()), 5u) << settings;
  }

  const auto install = test::run_tool({PIVRA_CMAKE, "--install", PIVRA_BINARY_DIR, "--prefix", prefix.string(), "--strip"},
                                      as_user, 180s);
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
  for (const fs::path& program : {installed_app, installed_tool}) {
    struct stat info {};
    ASSERT_EQ(::stat(program.c_str(), &info), 0) << program;
    EXPECT_TRUE(S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR)) << program;
  }
  EXPECT_EQ(fs::read_symlink(path_link), installed_tool);
  EXPECT_EQ(exec_program(entry_value(login_entry, "Exec").value_or("")), installed_app.string());
  for (const fs::path& settings : {claude_settings, codex_hooks}) {
    const std::vector<std::string> programs = hook_programs(settings);
    EXPECT_EQ(count_of(programs, "notify-send"), 1u) << settings;
    EXPECT_EQ(count_of(programs, installed_tool.string()), programs.size() - 1) << settings;
  }
  // The prefix is not where menus look: the entry is in the user's own data folder too.
  EXPECT_EQ(exec_program(entry_value(menu_copy, "Exec").value_or("")), installed_app.string());

  const fs::path menu_entry = prefix / "share/applications/pivra.desktop";
  EXPECT_EQ(entry_value(menu_entry, "Type"), "Application");
  EXPECT_EQ(entry_value(menu_entry, "Name"), "Pivra");
  const std::optional<std::string> icon = entry_value(menu_entry, "Icon");
  ASSERT_TRUE(icon);
  std::ifstream icon_file(*icon, std::ios::binary);
  std::string signature(8, '\0');
  icon_file.read(signature.data(), 8);
  EXPECT_EQ(signature, "\x89PNG\r\n\x1a\n") << *icon;
  const std::optional<std::string> exec = entry_value(menu_entry, "Exec");
  ASSERT_TRUE(exec);
  const std::optional<std::string> program = exec_program(*exec);
  ASSERT_EQ(program, installed_app.string()) << *exec;

  {
    // The menu's start, on a private display: the installed program runs and serves its API.
    test::XServer display;
    e2e::TempDir data;
    e2e::TempDir runtime;
    auto env = e2e::app_env(data, runtime);
    env["DISPLAY"] = display.display();
    env["HOME"] = home.string();
    e2e::AppProcess app(env, {*program});
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(app.wait_for_output("[pivra] command get_settings from island: replied\n", 90s)) << app.output();
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(app.pid()) + "/exe"), installed_app);
    const auto api = e2e::read_api_file(data / "api.json");
    ASSERT_TRUE(api);
    EXPECT_EQ(api->pid, app.pid());
  }

  const auto uninstall = test::run_tool(
      {PIVRA_CMAKE, "-DPREFIX=" + prefix.string(), "-P", PIVRA_SOURCE_DIR "/cmake/uninstall.cmake"}, as_user, 60s);
  ASSERT_EQ(uninstall.exit_code, 0) << uninstall.out << uninstall.err;
  EXPECT_EQ(everything_under(root / "opt"), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(fs::symlink_status(path_link)));
  EXPECT_FALSE(fs::exists(login_entry));
  EXPECT_FALSE(fs::exists(menu_copy));
  for (const fs::path& settings : {claude_settings, codex_hooks}) {
    EXPECT_EQ(hook_programs(settings), std::vector<std::string>{"notify-send"}) << settings;
  }

  // A second uninstall finds nothing to do.
  const auto again = test::run_tool(
      {PIVRA_CMAKE, "-DPREFIX=" + prefix.string(), "-P", PIVRA_SOURCE_DIR "/cmake/uninstall.cmake"}, as_user, 60s);
  EXPECT_EQ(again.exit_code, 0) << again.err;
}

} // namespace
} // namespace pivra

// The bash and zsh prompt integrations in the real shells: each shell runs
// interactively on a terminal of its own with a user's start-up file that has
// prompt hooks of its own, the integration is evaluated as the help says, and
// the cards reach the API test host through the real `pivra`.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/api/test_process.h"
#include "core/testing/temp_folder.h"
#include "core/testing/terminal_session.h"

namespace pivra::cli {
namespace {

using test::TestHost;

constexpr std::string_view kPrompt = "<pivra-prompt>";

struct ShellSetup {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::string start_file;  // under the session's home
  std::string start_text;
};

// Both start files show the prompt marker, report the status their own
// prompt hook saw, and log every command line their own "before" hook saw.
ShellSetup bash_setup(const std::filesystem::path& home) {
  return {"bash",
          "/bin/bash",
          {"--noprofile", "--rcfile", (home / ".bashrc").string(), "-i"},
          ".bashrc",
          "PS1='<pivra-prompt>'\n"
          "HISTCONTROL=ignoreboth\n"
          "PROMPT_COMMAND='echo \"user prompt hook saw $?\"'\n"
          "trap 'echo \"$BASH_COMMAND\" >> ~/before.log' DEBUG\n"};
}

ShellSetup zsh_setup(const std::filesystem::path&) {
  return {"zsh",
          "/usr/bin/zsh",
          {"-i"},
          ".zshrc",
          "PROMPT='<pivra-prompt>'\n"
          "unsetopt PROMPT_SP\n"
          "user_precmd() { print \"user prompt hook saw $?\" }\n"
          "user_preexec() { print -r -- \"$1\" >> ~/before.log }\n"
          "precmd_functions=(user_precmd)\n"
          "preexec_functions=(user_preexec)\n"};
}

struct Card {
  std::string title;
  std::string verb;
  std::string state;
};

struct Step {
  std::string line;
  std::optional<Card> card;  // nothing: the line posts no card
  int status_seen;           // the exit status the user's own prompt hook saw
};

std::vector<Step> steps_for(const std::string& shell) {
  const std::string long_line = "sleep 2; false # " + std::string(50, 'x');
  std::vector<Step> steps{
      // The line that evaluates it ran before it: never reported.
      {"sleep 2; eval \"$(pivra hook " + shell + " --threshold 1s)\"", std::nullopt, 0},
      // A second evaluation changes nothing: the first threshold stays, one card per command.
      {"eval \"$(pivra hook " + shell + " --threshold 10s)\"", std::nullopt, 0},
      {"true", std::nullopt, 0},
      {"sleep 2", Card{"sleep 2", "Finished", "success"}, 0},
      {long_line, Card{long_line.substr(0, 59) + "\u2026", "Failed", "error"}, 1},
  };
  // A line history did not keep (HISTCONTROL) is named by its first command.
  if (shell == "bash") steps.push_back({" sleep 2", Card{"sleep 2", "Finished", "success"}, 0});
  return steps;
}

std::size_t lines_equal_to(const std::filesystem::path& file, const std::string& wanted) {
  std::size_t count = 0;
  std::istringstream lines(read_test_file(file));
  for (std::string line; std::getline(lines, line);) count += line == wanted ? 1 : 0;
  return count;
}

void check_session(const ShellSetup& setup, const TempFolder& home) {
  ASSERT_TRUE(std::filesystem::exists(setup.program)) << setup.program << " is missing (scripts/install-deps.sh installs it)";
  TestHost host;
  write_test_file(home / setup.start_file, setup.start_text);
  write_test_file(home / ".zshenv", "unsetopt GLOBAL_RCS\n");
  const std::string tool_dir = std::filesystem::path(test::pivra_path()).parent_path().string();
  test::TerminalSession shell(setup.program, setup.args,
                              {{"PIVRA_DATA_DIR", host.data_dir()},
                               {"HOME", home.path().string()},
                               {"ZDOTDIR", home.path().string()},
                               {"PATH", tool_dir + ":/usr/bin:/bin"},
                               {"TERM", "dumb"},
                               {"LANG", "C.UTF-8"},
                               {"HISTFILE", (home / "history").string()}});
  std::size_t prompts = 1;
  ASSERT_TRUE(shell.wait_for(kPrompt, prompts)) << shell.shown();

  std::set<std::string> known;  // the ids of the cards seen so far
  for (const Step& step : steps_for(setup.name)) {
    SCOPED_TRACE(step.line);
    const std::size_t seen_before = shell.occurrences("user prompt hook saw " + std::to_string(step.status_seen));
    const std::size_t logged_before = lines_equal_to(home / "before.log", "sleep 2");
    const auto typed = std::chrono::steady_clock::now();
    shell.type_line(step.line);
    ASSERT_TRUE(shell.wait_for(kPrompt, ++prompts)) << shell.shown();
    const auto took = std::chrono::steady_clock::now() - typed;

    // The user's own hooks still run, and see the command's status.
    EXPECT_EQ(shell.occurrences("user prompt hook saw " + std::to_string(step.status_seen)), seen_before + 1)
        << shell.shown();
    if (step.line == "sleep 2") EXPECT_EQ(lines_equal_to(home / "before.log", "sleep 2"), logged_before + 1);

    const auto list = nlohmann::json::parse(host.command("list"));
    ASSERT_EQ(list.size(), known.size() + (step.card ? 1 : 0)) << list.dump();
    if (!step.card) continue;
    nlohmann::json card;
    for (const auto& shown : list) {
      if (known.insert(shown["id"].get<std::string>()).second) card = shown;
    }
    EXPECT_EQ(card["title"], step.card->title);
    EXPECT_EQ(card["source"], "terminal");
    EXPECT_EQ(card["icon"], "builtin:terminal");
    EXPECT_EQ(card["state"], step.card->state);
    EXPECT_EQ(card["expires_at"].get<std::int64_t>() - card["created_at"].get<std::int64_t>(), 15000);
    std::smatch subtitle;
    const std::string text = card["subtitle"];
    ASSERT_TRUE(std::regex_match(text, subtitle, std::regex(step.card->verb + " in (\\d+)s"))) << text;
    const long seconds = std::stol(subtitle[1]);
    EXPECT_GE(seconds, 2);
    EXPECT_LE(seconds, std::chrono::duration_cast<std::chrono::seconds>(took).count());
  }
}

TEST(PromptHookSession, Bash) {
  TempFolder home;
  check_session(bash_setup(home.path()), home);
}

TEST(PromptHookSession, Zsh) {
  TempFolder home;
  check_session(zsh_setup(home.path()), home);
}

} // namespace
} // namespace pivra::cli

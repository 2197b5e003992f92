// The bash and zsh prompt integrations in the real shells: each shell runs
// interactively on a terminal of its own with a user's start-up file that has
// prompt hooks of its own, the integration is evaluated as the help says, and
// the cards reach the API test host through the real `pivra`. The tool is not
// on the shell's PATH: it is a copy in a folder whose name needs quoting, and
// the integration is made by that copy's absolute path.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>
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

// A folder name with a space, both quotes and a dollar sign.
constexpr std::string_view kToolFolder = "it's \"my\" $tools";

std::string sh_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<Step> steps_for(const std::string& shell, const std::string& tool) {
  const std::string long_line = "sleep 2; false # " + std::string(50, 'x');
  std::vector<Step> steps{
      // The line that evaluates it ran before it: never reported.
      {"sleep 2; eval \"$(" + tool + " hook " + shell + " --threshold 1s)\"", std::nullopt, 0},
      // A second evaluation changes nothing: the first threshold stays, one card per command.
      {"eval \"$(" + tool + " hook " + shell + " --threshold 10s)\"", std::nullopt, 0},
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

nlohmann::json cards_of(TestHost& host) { return nlohmann::json::parse(host.command("list")); }

// The cards once there are `count` of them: the post runs in the background,
// after the prompt.
nlohmann::json wait_for_cards(TestHost& host, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  nlohmann::json list = cards_of(host);
  while (list.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    list = cards_of(host);
  }
  return list;
}

// A user's shell with its start-up file, the API test host, and a copy of
// the tool that only the integration knows where to find.
class HookShell {
 public:
  HookShell(ShellSetup (*setup_of)(const std::filesystem::path&)) : setup_(setup_of(home_.path())) {
    if (!std::filesystem::exists(setup_.program)) {
      throw std::runtime_error(setup_.program + " is missing (scripts/install-deps.sh installs it)");
    }
    write_test_file(home_ / setup_.start_file, setup_.start_text);
    write_test_file(home_ / ".zshenv", "unsetopt GLOBAL_RCS\n");
    const std::filesystem::path folder = home_ / std::string(kToolFolder);
    std::filesystem::create_directories(folder);
    tool_ = (folder / "pivra").string();
    std::filesystem::copy_file(test::pivra_path(), tool_);
    std::filesystem::permissions(tool_, std::filesystem::perms(0755));
    shell_.emplace(setup_.program, setup_.args,
                   test::EnvChanges{{"PIVRA_DATA_DIR", host_.data_dir()},
                                    {"HOME", home_.path().string()},
                                    {"ZDOTDIR", home_.path().string()},
                                    {"PATH", "/usr/bin:/bin"},
                                    {"TERM", "dumb"},
                                    {"LANG", "C.UTF-8"},
                                    {"HISTFILE", (home_ / "history").string()}});
  }

  const ShellSetup& setup() const { return setup_; }
  const TempFolder& home() const { return home_; }
  TestHost& host() { return host_; }
  test::TerminalSession& shell() { return *shell_; }
  std::string quoted_tool() const { return sh_quoted(tool_); }

  // Types the line and waits for the prompt after it.
  bool run(const std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    shell_->type_line(line);
    return shell_->wait_for(kPrompt, ++prompts_, limit);
  }
  bool first_prompt() { return shell_->wait_for(kPrompt, prompts_); }

 private:
  TempFolder home_;
  ShellSetup setup_;
  TestHost host_;
  std::string tool_;
  std::optional<test::TerminalSession> shell_;
  std::size_t prompts_ = 1;
};

void check_session(ShellSetup (*setup_of)(const std::filesystem::path&)) {
  HookShell session(setup_of);
  test::TerminalSession& shell = session.shell();
  const TempFolder& home = session.home();
  ASSERT_TRUE(session.first_prompt()) << shell.shown();

  // The tool is reached only through the integration.
  ASSERT_TRUE(session.run("command -v pivra >/dev/null || echo no-pivra\"\"-on-path")) << shell.shown();
  ASSERT_EQ(shell.occurrences("no-pivra-on-path"), 1u) << shell.shown();

  std::set<std::string> known;  // the ids of the cards seen so far
  for (const Step& step : steps_for(session.setup().name, session.quoted_tool())) {
    SCOPED_TRACE(step.line);
    const std::size_t seen_before = shell.occurrences("user prompt hook saw " + std::to_string(step.status_seen));
    const std::size_t logged_before = lines_equal_to(home / "before.log", "sleep 2");
    const auto typed = std::chrono::steady_clock::now();
    ASSERT_TRUE(session.run(step.line)) << shell.shown();
    const auto took = std::chrono::steady_clock::now() - typed;

    // The user's own hooks still run, and see the command's status.
    EXPECT_EQ(shell.occurrences("user prompt hook saw " + std::to_string(step.status_seen)), seen_before + 1)
        << shell.shown();
    if (step.line == "sleep 2") {
      EXPECT_EQ(lines_equal_to(home / "before.log", "sleep 2"), logged_before + 1);
    }

    // A card posted by a line that should post none shows at the next step's count.
    const auto list = step.card ? wait_for_cards(session.host(), known.size() + 1) : cards_of(session.host());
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
    // It stays until dismissed: nothing removes it on a clock.
    EXPECT_FALSE(card.contains("expires_at")) << card.dump();
    std::smatch subtitle;
    const std::string text = card["subtitle"];
    ASSERT_TRUE(std::regex_match(text, subtitle, std::regex(step.card->verb + " in (\\d+)s"))) << text;
    const long seconds = std::stol(subtitle[1]);
    EXPECT_GE(seconds, 2);
    EXPECT_LE(seconds, std::chrono::duration_cast<std::chrono::seconds>(took).count());
  }
}

TEST(PromptHookSession, Bash) { check_session(bash_setup); }

TEST(PromptHookSession, Zsh) { check_session(zsh_setup); }

// A hung Pivra (the host stopped with SIGSTOP) does not hold the prompt after
// a long command: the prompt is back long before the post could end (the
// old integration waited for the tool's 10-s read limit), and the card
// arrives once Pivra runs again.
TEST(PromptHookSession, PromptNeverWaitsForAStoppedPivra) {
  for (auto setup_of : {bash_setup, zsh_setup}) {
    HookShell session(setup_of);
    SCOPED_TRACE(session.setup().name);
    test::TerminalSession& shell = session.shell();
    ASSERT_TRUE(session.first_prompt()) << shell.shown();
    ASSERT_TRUE(session.run("eval \"$(" + session.quoted_tool() + " hook " + session.setup().name +
                            " --threshold 1s)\""))
        << shell.shown();

    ASSERT_EQ(::kill(session.host().pid(), SIGSTOP), 0);
    const auto typed = std::chrono::steady_clock::now();
    // One second of command and four to spare: the old hook took eleven.
    const bool back = session.run("sleep 1", std::chrono::seconds(5));
    const auto took = std::chrono::steady_clock::now() - typed;
    // The shell takes the next line while Pivra is still stopped.
    const bool usable = back && session.run("echo still-stopped", std::chrono::seconds(5));
    ::kill(session.host().pid(), SIGCONT);
    EXPECT_TRUE(back) << "no prompt within 5 s of `sleep 1`\n" << shell.shown();
    EXPECT_TRUE(usable) << shell.shown();
    EXPECT_LT(took, std::chrono::seconds(5));

    const auto list = wait_for_cards(session.host(), 1);
    ASSERT_EQ(list.size(), 1u) << list.dump();
    EXPECT_EQ(list[0]["title"], "sleep 1");
  }
}

} // namespace
} // namespace pivra::cli

/*
 * Drives the agents command in-process against a temporary home folder and compares the exact text
 * it prints with the JSON and bytes it leaves in the settings files. The fixture wraps an argument
 * struct into a command, captures both streams and folds a failure message into one record.
 * Expected texts are built from the fixture's path helpers, so they hold wherever the temporary
 * folder lies. The last test starts the built program through a shell instead, which adds argument
 * parsing and exit codes to what is covered.
 */
#include "cli/agents/agents_command.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/agents/scoped_env.h"
#include "core/testing/agent_home.h"

namespace pivra::cli {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// What one in-process run left behind. Lines printed before a failure stay in `out`, so a test can
// see how far a failed command got.
struct Outcome {
  bool ok;
  std::string out;
  std::string err;  // the note on standard error, or the failure message
};

// A home folder of its own for every test: HOME, USERPROFILE and the agents'
// variables point into a temporary folder, never at the real home.
class AgentsCli : public ::testing::Test {
 protected:
  // Install refuses an executable path that does not exist, so a file has to be at exe_ before a
  // test installs anything.
  void SetUp() override {
    exe_ = home_ / "bin" / "pivra";
    write_test_file(exe_, "#!/bin/sh\n");
  }

  // Goes through cli_agents, not the install, remove or status function directly, so its dispatch
  // on the kind of arguments is exercised too.
  template <class Args>
  Outcome run(const Args& args) {
    // The command writes to a FILE*, so temporary files stand behind both streams; closing them
    // deletes them.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Result<std::uint32_t> result = cli_agents(pivra::cli::AgentsCommand(args), out, err);
    // Both streams have to be read before the fclose calls below, which discard their contents.
    Outcome r{result.ok(), read_test_stream(out), read_test_stream(err)};
    // On failure the message takes the place of anything printed to the error stream; a test sees
    // one or the other.
    if (!result) r.err = result.error().message;
    else EXPECT_EQ(*result, 0u);
    std::fclose(out);
    std::fclose(err);
    return r;
  }

  // The default wait of 60 is the number claude_note spells out, so the two change together. The
  // executable is set explicitly; otherwise the path of the test program itself would be written.
  AgentsInstallArgs install(std::optional<std::string> agent = std::nullopt, std::uint32_t wait = 60) {
    AgentsInstallArgs args;
    args.agent = std::move(agent);
    args.wait = wait;
    args.exe = exe_.string();
    return args;
  }

  // The places used when only the home variables are set. Codex CLI keeps its hooks in a file
  // apart from config.toml, where they can be switched off; Gemini CLI has both in one file.
  fs::path claude_file() const { return home_ / ".claude" / "settings.json"; }
  fs::path codex_file() const { return home_ / ".codex" / "hooks.json"; }
  fs::path gemini_file() const { return home_ / ".gemini" / "settings.json"; }

  // Members are initialised in the order of declaration, and home_ is read from agent_home_, so
  // agent_home_ has to come first.
  AgentHome agent_home_;
  const fs::path home_ = agent_home_.path();
  ScopedEnv env_;
  fs::path exe_;
};

// The lines below Claude Code's headline for the 60 second wait of install(). Tests with another
// wait spell the text out.
const std::string claude_note =
    "  Sessions now show on the island. Permission requests wait 60s for Allow or Deny there.\n"
    "  Already-open sessions pick this up when they restart.\n";

TEST_F(AgentsCli, StatusOfEveryAgent) {
  // On an empty home Claude Code is still listed as "not set up", while the other two depend on
  // their folders being there.
  Outcome before = run(AgentsStatusArgs{});
  ASSERT_TRUE(before.ok);
  EXPECT_EQ(before.out,
            "Claude Code: not set up. Run `pivra agents install --agent claude`.\n"
            "Codex CLI: not found on this computer\n"
            "Gemini CLI: not found on this computer\n");

  // Named agents are never "not found".
  EXPECT_EQ(run(AgentsStatusArgs{"gemini", std::nullopt}).out,
            "Gemini CLI: not set up. Run `pivra agents install --agent gemini`.\n");

  // Only Codex CLI's folder is made. Naming "all" has to set up Gemini CLI as well, although its
  // folder does not exist yet.
  fs::create_directories(home_ / ".codex");
  ASSERT_TRUE(run(install("all")).ok);
  EXPECT_EQ(run(AgentsStatusArgs{}).out, "Claude Code: set up (" + claude_file().string() + ")\n" +
                                             "Codex CLI: set up (" + codex_file().string() + ")\n" +
                                             "Gemini CLI: set up (" + gemini_file().string() + ")\n");

  // One event without our entry: not set up. An invalid file: not set up, no error.
  json codex = json::parse(read_test_file(codex_file()));
  // Codex CLI has entries for six events, so five good ones remain here, and that still does not
  // count as set up.
  codex["hooks"].erase("SessionEnd");
  write_test_file(codex_file(), codex.dump());
  write_test_file(claude_file(), "{ not json");
  Outcome after = run(AgentsStatusArgs{});
  ASSERT_TRUE(after.ok);
  EXPECT_EQ(after.out, "Claude Code: not set up. Run `pivra agents install --agent claude`.\n"
                       "Codex CLI: not set up. Run `pivra agents install --agent codex`.\n"
                       "Gemini CLI: set up (" + gemini_file().string() + ")\n");
}

TEST_F(AgentsCli, InstallByDefaultNamesTheAgentsLeftOut) {
  // Neither .codex nor .gemini exists yet, so the default targets shrink to Claude Code and the
  // other two are named in the closing line.
  Outcome only_claude = run(install());
  ASSERT_TRUE(only_claude.ok) << only_claude.err;
  EXPECT_EQ(only_claude.out, "Claude Code: Pivra's hooks are set up in " + claude_file().string() + ".\n" +
                                 claude_note +
                                 "Not set up (not found on this computer): Codex CLI, Gemini CLI. Use --agent to set them "
                                 "up anyway.\n");
  EXPECT_EQ(only_claude.err, "");
  // An agent left out must leave no trace: a .codex folder created here would make the next
  // default install count Codex CLI as present.
  EXPECT_FALSE(fs::exists(home_ / ".codex"));

  // The same single target, but chosen by name: the closing line about agents left out is gone.
  Outcome named = run(install("claude"));
  EXPECT_EQ(named.out, "Claude Code: Pivra's hooks are set up in " + claude_file().string() + ".\n" + claude_note);

  // With Gemini's folder present only Codex CLI is left out.
  fs::create_directories(home_ / ".gemini");
  Outcome two = run(install());
  EXPECT_NE(two.out.find("Gemini CLI: Pivra's hooks are set up in"), std::string::npos);
  // The full stop after "Codex CLI" pins the end of the list; if Gemini CLI were still left out, a
  // comma would follow.
  EXPECT_NE(two.out.find("Not set up (not found on this computer): Codex CLI. Use"), std::string::npos);
}

TEST_F(AgentsCli, InstallAllWithNotesAndSwitchedOffHooks) {
  // The switches are set before the install, which still succeeds and only adds a note. Codex
  // CLI's is in its TOML file, Gemini CLI's in the very JSON file the install then edits.
  write_test_file(home_ / ".codex" / "config.toml", "[features]\nhooks = false\n");
  write_test_file(gemini_file(), R"({"hooksConfig": {"enabled": false}})");
  // A wait of 1000 is above the maximum and is cut to 540, which shows in the printed text as well
  // as in the entries.
  Outcome all = run(install("all", 1000));
  ASSERT_TRUE(all.ok) << all.err;
  EXPECT_EQ(all.out,
            "Claude Code: Pivra's hooks are set up in " + claude_file().string() + ".\n" +
                "  Sessions now show on the island. Permission requests wait 540s for Allow or Deny there.\n"
                "  Already-open sessions pick this up when they restart.\n"
                "Codex CLI: Pivra's hooks are set up in " + codex_file().string() + ".\n" +
                "  Start Codex, open /hooks and trust Pivra's hooks: Codex skips new or changed hooks until then,\n"
                "  so trust them again after an install that changes them (another --wait, pivra moved).\n"
                "  Permission requests wait 540s for Allow or Deny on the island. Restart open sessions.\n"
                "  Note: hooks are switched off in Codex's config.toml ([features] hooks = false).\n"
                "Gemini CLI: Pivra's hooks are set up in " + gemini_file().string() + ".\n" +
                "  Sessions now show on the island. Gemini CLI can't be answered from outside, so its\n"
                "  questions show on the island and are answered in the terminal. Restart open sessions.\n"
                "  Note: hooks are switched off in these settings (hooksConfig.enabled is false).\n");
  const json claude = json::parse(read_test_file(claude_file()));
  // The entry's timeout is the wait plus 15, here 540 + 15 = 555, so the hook's own wait runs out
  // before the agent's limit.
  EXPECT_EQ(claude["hooks"]["PermissionRequest"][0]["hooks"][0]["timeout"], 555);
  EXPECT_EQ(claude["hooks"]["Stop"][0]["hooks"][0]["command"], exe_.string());
  const json codex = json::parse(read_test_file(codex_file()));
  // Codex CLI gets a single command line with the path quoted and the arguments inside. Claude
  // Code's entry keeps the bare path in "command" and the arguments in a separate "args" array.
  EXPECT_EQ(codex["hooks"]["PermissionRequest"][0]["hooks"][0]["command"],
            "'" + exe_.string() + "' agent-hook codex --wait 540");

  // Waits below 5 are raised to 5, zero included, which gives a timeout of 5 + 15 = 20. Index 0
  // also shows that installing again replaces the earlier 540 second entry instead of adding one
  // behind it.
  for (const std::uint32_t wait : {0u, 3u}) {
    ASSERT_TRUE(run(install("claude", wait)).ok);
    const json low = json::parse(read_test_file(claude_file()));
    EXPECT_EQ(low["hooks"]["PermissionRequest"][0]["hooks"][0]["timeout"], 20);
    // The words come in the same order as in Codex CLI's line: agent-hook, the agent, --wait, then
    // the number at index 3.
    EXPECT_EQ(low["hooks"]["PermissionRequest"][0]["hooks"][0]["args"][3], "5");
  }
}

TEST_F(AgentsCli, ExecutableChecks) {
  // A relative --exe is written as an absolute path: the agents run hooks from other folders.
  const fs::path old_cwd = fs::current_path();
  fs::current_path(home_);
  AgentsInstallArgs relative = install("claude");
  relative.exe = "bin/pivra";
  Outcome ran = run(relative);
  // The working directory belongs to the whole process. It is restored before the ASSERT, which
  // could leave the function early and strand later tests in this temporary folder.
  fs::current_path(old_cwd);
  ASSERT_TRUE(ran.ok) << ran.err;
  EXPECT_EQ(json::parse(read_test_file(claude_file()))["hooks"]["Stop"][0]["hooks"][0]["command"], exe_.string());

  // Clears the result of the first install, so that a file found after a refused one could only
  // come from that refused run.
  fs::remove(claude_file());
  // A folder and a missing file are refused alike and with the same message; being present is not
  // enough, it has to be a file.
  for (const fs::path& bad : {home_ / "bin", home_ / "missing" / "pivra"}) {
    AgentsInstallArgs args = install("claude");
    args.exe = bad.string();
    Outcome refused = run(args);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.err, bad.string() + " does not exist");
    EXPECT_EQ(refused.out, "");
    EXPECT_FALSE(fs::exists(claude_file()));
  }

  // Without --exe this program is the one written.
  AgentsInstallArgs self = install("claude");
  // The running program is the test binary here, and on Linux /proc/self/exe links to it.
  self.exe.reset();
  ASSERT_TRUE(run(self).ok);
  EXPECT_EQ(json::parse(read_test_file(claude_file()))["hooks"]["Stop"][0]["hooks"][0]["command"],
            fs::read_symlink("/proc/self/exe").string());

  // A copy in a build folder named target installs with a note.
  const fs::path dev = home_ / "Target" / "debug" / "pivra";
  // An empty file will do, and the capital T shows that the folder name is matched without regard
  // to case.
  write_test_file(dev, "");
  AgentsInstallArgs development = install("claude");
  development.exe = dev.string();
  Outcome noted = run(development);
  ASSERT_TRUE(noted.ok);
  // The note goes to the error stream and does not turn the install into a failure.
  EXPECT_EQ(noted.err, "pivra: note: " + dev.string() +
                           " is a development build; the hooks stop working if it is rebuilt or deleted. Use the "
                           "installed pivra for everyday use.\n");
}

TEST_F(AgentsCli, SettingsOptionAndTargetOrder) {
  const fs::path custom = home_ / "elsewhere" / "hooks.json";
  // The switch is looked up in the config.toml beside the file given with --settings, not in the
  // home folder. The dotted key features.codex_hooks switches hooks off just as hooks = false
  // under [features] does.
  write_test_file(custom.parent_path() / "config.toml", "features.codex_hooks = false\n");
  AgentsInstallArgs codex = install("codex");
  codex.settings = custom.string();
  Outcome ran = run(codex);
  ASSERT_TRUE(ran.ok) << ran.err;
  EXPECT_NE(ran.out.find("Note: hooks are switched off in Codex's config.toml"), std::string::npos);
  // The number of events tells whose entries were written: six for Codex CLI, nine for Claude
  // Code.
  EXPECT_EQ(json::parse(read_test_file(custom))["hooks"].size(), 6u);

  // A settings path without an agent name goes to Claude Code alone, so the check for a single
  // agent passes.
  AgentsInstallArgs alone = install();
  alone.settings = (home_ / "mine.json").string();
  ASSERT_TRUE(run(alone).ok);
  EXPECT_EQ(json::parse(read_test_file(home_ / "mine.json"))["hooks"].size(), 9u);  // Claude Code's entries

  // One file cannot serve several targets. "codex,codex" is refused too, because the names are
  // counted before any thought of duplicates.
  for (const char* many : {"all", "claude,codex", "codex,codex"}) {
    AgentsInstallArgs args = install(many);
    args.settings = custom.string();
    Outcome refused = run(args);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.err, "--settings needs a single --agent");
  }

  // The order of the argument wins over the default order, and a repeated name stays in the list
  // as a target of its own.
  auto ordered = resolve_agent_targets(std::string("codex,claude,claude"), std::nullopt);
  ASSERT_TRUE(ordered);
  EXPECT_EQ(*ordered, (std::vector<AgentTarget>{{codex_file(), Agent::codex},
                                                {claude_file(), Agent::claude},
                                                {claude_file(), Agent::claude}}));
  // Reached in-process, the unknown name is reported by the command itself; on the real command
  // line the argument parser stops it earlier.
  EXPECT_EQ(run(install("bard")).err, "unknown agent 'bard' (use claude, codex, gemini or all)");
}

TEST_F(AgentsCli, NoHomeFolder) {
  // An empty USERPROFILE is enough to leave the command without a home folder.
  env_.set("USERPROFILE", "");
  Outcome refused = run(AgentsStatusArgs{});
  EXPECT_FALSE(refused.ok);
  // Claude Code is the first default target, so its message is the one returned, and the whole
  // status command fails instead of skipping it.
  EXPECT_EQ(refused.err, "could not find Claude Code's settings folder; pass --settings");
  env_.set("CLAUDE_CONFIG_DIR", (home_ / "cc").c_str());
  // Claude Code's own variable names its folder directly, so no home is needed. Comparing
  // rfind(text, 0) with 0 tests a prefix: what follows about the other agents is left open.
  EXPECT_EQ(run(install()).out.rfind("Claude Code: Pivra's hooks are set up in " + (home_ / "cc" / "settings.json").string(), 0), 0u);
}

TEST_F(AgentsCli, RemoveEveryAgent) {
  // Three starting points for one remove: Claude Code with hooks, Codex CLI without file or
  // folder, and Gemini CLI with a file that holds none of our entries.
  ASSERT_TRUE(run(install("claude")).ok);
  write_test_file(gemini_file(), R"({"theme": "x"})");
  // Unlike install, remove without an agent name covers all three, whether or not their folders
  // exist.
  Outcome removed = run(AgentsRemoveArgs{});
  ASSERT_TRUE(removed.ok) << removed.err;
  EXPECT_EQ(removed.out, "Claude Code: removed Pivra's 9 hooks from " + claude_file().string() + ".\n" +
                             "Codex CLI: Pivra's hooks were not set up in " + codex_file().string() + ".\n" +
                             "Gemini CLI: Pivra's hooks were not set up in " + gemini_file().string() + ".\n");
  // Removing from a file that is not there must not create it, nor the folder around it.
  EXPECT_FALSE(fs::exists(codex_file()));
  EXPECT_FALSE(fs::exists(home_ / ".codex"));
  // With nothing to remove the file is not rewritten: a rewrite would have indented this single
  // line, as it does with Claude Code's file below.
  EXPECT_EQ(read_test_file(gemini_file()), R"({"theme": "x"})");
  // The install had created this file. Remove empties the "hooks" object but keeps both the object
  // and the file.
  EXPECT_EQ(read_test_file(claude_file()), "{\n  \"hooks\": {}\n}\n");
}

TEST_F(AgentsCli, InvalidFilesAndLaterFailures) {
  write_test_file(claude_file(), "{ // comment\n}");
  // Column 3 is the first slash: the brace is column 1 and the space column 2.
  const std::string invalid = claude_file().string() +
                              " is not valid JSON (key must be a string at line 1 column 3); fix it first (comments "
                              "are not supported), nothing was changed";
  EXPECT_EQ(run(install("claude")).err, invalid);
  EXPECT_EQ(run(AgentsRemoveArgs{"claude", std::nullopt}).err, invalid);
  // Compared after an install and a remove have both been refused, so neither of them touched the
  // file.
  EXPECT_EQ(read_test_file(claude_file()), "{ // comment\n}");
  // Without this the next install would already stop at Claude Code, before it reaches Codex CLI.
  fs::remove(claude_file());

  // Codex's file is refused after Claude Code was set up; nothing is
  // written for Codex or later agents and no left-out line follows. A path
  // with '%' and '"' is fine for every agent.
  write_test_file(codex_file(), R"({"hooks": []})");
  const fs::path odd = home_ / "50% \"off\"" / "pivra";
  write_test_file(odd, "");
  // Codex CLI stands in the middle, so the test sees an agent handled before the failure and one
  // that is never reached.
  AgentsInstallArgs args = install("claude,codex,gemini");
  args.exe = odd.string();
  Outcome failed = run(args);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.err, "\"hooks\" in the settings file is not an object");
  // The first agent's lines were printed before the failure and its setup is not rolled back.
  EXPECT_EQ(failed.out, "Claude Code: Pivra's hooks are set up in " + claude_file().string() + ".\n" + claude_note);
  EXPECT_EQ(read_test_file(codex_file()), R"({"hooks": []})");
  EXPECT_FALSE(fs::exists(gemini_file()));
}

} // namespace
} // namespace pivra::cli

namespace pivra::cli {
namespace {

// What a run of the built program gave back; unlike Outcome it keeps the exit code and the error
// stream as they are.
struct ProgramRun {
  int code;
  std::string out;
  std::string err;
};

// Runs the real program with this process's environment.
ProgramRun run_program(const std::string& arguments, const fs::path& scratch) {
  // The pipe of popen carries standard output only, so standard error goes through a file.
  const fs::path err_file = scratch / "stderr.txt";
  const std::string command =
      std::string(PIVRA_BINARY_DIR) + "/cli/pivra " + arguments + " 2>'" + err_file.string() + "'";
  // popen hands the text to a shell, so callers have to quote paths inside `arguments` themselves.
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose waits for the program to end; only then is the error file complete and ready for the
  // read below.
  const int status = ::pclose(pipe);
  return {WEXITSTATUS(status), out, read_test_file(err_file)};
}

TEST_F(AgentsCli, RealProgramInstallsAndReports) {
  // The child inherits the fixture's variables, which keeps its writes inside the temporary home.
  const ProgramRun install_all = run_program("agents install --agent all --exe '" + exe_.string() + "'", home_);
  EXPECT_EQ(install_all.code, 0);
  EXPECT_EQ(install_all.err, "");
  EXPECT_EQ(install_all.out.rfind("Claude Code: Pivra's hooks are set up in " + claude_file().string() + ".\n", 0),
            0u);
  EXPECT_NE(install_all.out.find("Codex CLI: Pivra's hooks are set up in " + codex_file().string() + ".\n"),
            std::string::npos);
  EXPECT_NE(install_all.out.find("Gemini CLI: Pivra's hooks are set up in " + gemini_file().string() + ".\n"),
            std::string::npos);

  const ProgramRun status = run_program("agents status", home_);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(status.out, "Claude Code: set up (" + claude_file().string() + ")\n" + "Codex CLI: set up (" +
                            codex_file().string() + ")\n" + "Gemini CLI: set up (" + gemini_file().string() + ")\n");

  // Names the command line cannot take are usage errors.
  const ProgramRun refused = run_program("agents remove --agent bard", home_);
  // The argument parser refuses the name before the command runs, hence exit code 2 and nothing on
  // standard output.
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.out, "");
  // Only the first line is compared; whatever help the parser prints below it may change freely.
  EXPECT_EQ(refused.err.substr(0, refused.err.find('\n')),
            "error: invalid value 'bard' for '--agent <AGENT>': unknown agent 'bard' (use claude, codex, gemini or all)");

  const ProgramRun script = run_program("hook pwsh --threshold 2m", home_);
  EXPECT_EQ(script.code, 0);
  // The threshold is printed in whole seconds, so 2m appears as 120s.
  EXPECT_EQ(script.out.rfind("# Pivra: show long-running commands on the island (threshold 120s)\n", 0), 0u);
  const ProgramRun fish = run_program("hook Fish", home_);
  EXPECT_EQ(fish.code, 2);
  // The message repeats the word as it was typed, with its capital letter.
  EXPECT_EQ(fish.err.substr(0, fish.err.find('\n')),
            "error: invalid value 'Fish' for '<SHELL>': unsupported shell 'Fish' (supported: bash, zsh, powershell)");
}

} // namespace
} // namespace pivra::cli

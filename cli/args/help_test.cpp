// Help pages, byte for byte: they are what people and scripts read.

#include "cli/args/cli_definition.h"
#include "cli/args/parser.h"

#include <gtest/gtest.h>

#include <set>

namespace pivra::cli {
namespace {

// Parses the words as a call of `pivra` and returns the text and exit code. EXPECT_TRUE does not
// stop the function, so the second check is needed: it hands back a default ParserExit and lets
// the caller's comparisons fail, where std::get would throw.
ParserExit shown(const std::vector<std::string>& words) {
  ParseOutcome outcome = parse_arguments(build_cli_definition(), "pivra", words);
  EXPECT_TRUE(std::holds_alternative<ParserExit>(outcome));
  if (!std::holds_alternative<ParserExit>(outcome)) return {};
  return std::get<ParserExit>(std::move(outcome));
}

// The raw string needs its "help" delimiter because the text itself contains )" in the eval
// example, which would end a plain raw string. The widest left text is "-V, --version" with 13
// bytes, so "push" is followed by 13 - 4 + 2 = 11 spaces. Everything from "Exit codes:" on is the
// command's after_help, which is appended unchanged.
constexpr std::string_view kTopHelp = R"help(Show live activities on the Pivra island

Usage: pivra <COMMAND>

Commands:
  push           Show an activity (or replace the one with the same --id)
  update         Change fields of an existing activity
  done           Mark an activity as finished (success, or failed with --error)
  rm             Remove an activity
  ls             List live activities
  run            Run a command and show its progress on the island
  timer          Start a countdown timer, e.g. `pivra timer 25m Focus`
  watch          Print events (button clicks, updates) as they happen
  focus          Focus sessions: `pivra focus 25m Writing`, `pivra focus break`, `pivra focus stop`, `pivra focus status`
  usage          Screen time and focus history (stored only on this computer)
  status         Check that Pivra is running
  agents         AI coding agents on the island: `pivra agents install`, `remove` or `status`
  hook           Print a shell integration, e.g. `eval "$(pivra hook bash)"` in ~/.bashrc
  help           Print this message or the help of the given subcommand(s)

Options:
  -h, --help     Print help
  -V, --version  Print version

Exit codes:
  0  done (also after --help and --version)
  1  the command failed, or Pivra refused it
  2  the command line was not understood
  3  Pivra is not running (start pivra_app)
  `pivra run` ends with the exit code of the command it ran

Titles are at most 120 characters, subtitles at most 240.
)help";

// There is no -V row, since that row appears only for a command with a version. Options without a
// short letter are indented by six columns: two for the row and four in place of the letter. A
// longer option name or value name than --countdown <COUNTDOWN> would shift the right column of
// every row, <TITLE> included.
constexpr std::string_view kPushHelp = R"help(Show an activity (or replace the one with the same --id)

Usage: pivra push [OPTIONS] <TITLE>

Arguments:
  <TITLE>                      Title text (at most 120 characters)

Options:
      --id <ID>                Stable id, so later commands can update it
      --source <SOURCE>        Name of the app or script sending this [default: cli]
  -s, --subtitle <SUBTITLE>    Second line of text (at most 240 characters)
  -i, --icon <ICON>            Emoji, short text or builtin:<name> (e.g. builtin:rocket)
  -p, --progress <PROGRESS>    Progress as 0.4, 40 or 40% (switches to the progress template)
      --state <STATE>          active, success, warning, error or info
      --priority <PRIORITY>    low, normal, high or urgent
      --template <TEMPLATE>    status, progress, countdown, level or alert
      --ttl <TTL>              Remove automatically after this long (e.g. 10s, 5m; at most 7d)
      --countdown <COUNTDOWN>  Count down for this long (e.g. 5m)
      --elapsed                Show a running timer since now
  -a, --action <ACTIONS>       Add a button: "Label" or "Label=https://link" (repeatable, max 3; clicking it closes the activity)
      --json                   Print the created activity as JSON instead of just its id
  -h, --help                   Print help

Exit codes:
  0  done
  1  the command failed, or Pivra refused it
  2  the command line was not understood
  3  Pivra is not running (start pivra_app)
)help";

// The "[default: 10s]" at the end of the --threshold row is not part of the help text in the
// table; with_default appends it.
constexpr std::string_view kHookHelp = R"help(Print a shell integration, e.g. `eval "$(pivra hook bash)"` in ~/.bashrc

Usage: pivra hook [OPTIONS] <SHELL>

Arguments:
  <SHELL>                      bash, zsh or powershell (`claude`, `codex` and `gemini` are the same as `pivra agent-hook <agent>`)

Options:
      --threshold <THRESHOLD>  Show commands that run at least this long [default: 10s]
  -h, --help                   Print help

Evaluate it once per session, from the shell's start-up file:
  ~/.bashrc   eval "$(pivra hook bash)"
  ~/.zshrc    eval "$(pivra hook zsh)"
  PowerShell  pivra hook powershell | Out-String | Invoke-Expression

Exit codes:
  0  done
  1  the command failed
  2  the command line was not understood
)help";

// Help that was asked for is a success on standard output. The same page after a bare call is a
// usage error, so a script that forgot its arguments sees code 2.
TEST(Help, TopLevelPageOnStandardOutputOrAsUsageError) {
  // The first element spells out its type because the bare braces after it do not tell the loop
  // what the list holds.
  for (const auto& words : {std::vector<std::string>{"--help"}, {"-h"}, {"help"}}) {
    const ParserExit exit = shown(words);
    EXPECT_EQ(exit.text, kTopHelp);
    EXPECT_FALSE(exit.to_stderr);
    EXPECT_EQ(exit.exit_code, 0);
  }
  const ParserExit bare = shown({});
  EXPECT_EQ(bare.text, kTopHelp);
  EXPECT_TRUE(bare.to_stderr);
  EXPECT_EQ(bare.exit_code, 2);
}

// The flags are answered in parse_option, while `help push` goes through help_subcommand, which
// builds the path "pivra push" on its own. Comparing all of them with one text keeps the two
// routes in step.
TEST(Help, SubcommandPageByFlagAndByHelpCommand) {
  EXPECT_EQ(shown({"push", "--help"}).text, kPushHelp);
  EXPECT_EQ(shown({"help", "push"}).text, kPushHelp);
  EXPECT_EQ(shown({"push", "-h"}).text, kPushHelp);
}

// The hook command also accepts a payload and a wait value, which read_cli_command takes out;
// neither may show up on this page.
TEST(Help, HiddenArgumentsAreLeftOut) { EXPECT_EQ(shown({"hook", "--help"}).text, kHookHelp); }

// The pages come from the table, so a new visible command is covered without a change here. One
// that cannot end with 3 must also be added to the set below, or the comparison fails for it.
TEST(Help, EveryPageListsItsExitCodes) {
  // The commands that never reach pivra_app cannot end with 3; run ends with its command's code.
  const std::set<std::string> local = {"agents", "agents install", "agents remove", "agents status", "hook"};
  const CommandDef top = build_cli_definition();
  // Starts with one empty word list, which stands for the top-level page.
  std::vector<std::vector<std::string>> pages{{}};
  for (const CommandDef& sub : top.subcommands) {
    if (sub.hidden) continue;
    pages.push_back({std::string(sub.name)});
    for (const CommandDef& subsub : sub.subcommands) pages.push_back({std::string(sub.name), std::string(subsub.name)});
  }
  for (const auto& words : pages) {
    std::string name;
    // Joins the words with single spaces, such as "agents install", to match the entries of the
    // set. The top-level page gets an empty name.
    for (const auto& word : words) name += (name.empty() ? "" : " ") + word;
    SCOPED_TRACE(name);
    std::vector<std::string> asked = words;
    asked.push_back("--help");
    const std::string page = shown(asked).text;
    EXPECT_NE(page.find("\nExit codes:\n"), std::string::npos) << page;
    EXPECT_NE(page.find("  2  the command line was not understood\n"), std::string::npos) << page;
    const bool may_say_not_running = !local.contains(name) && name != "run";
    // Checks both directions: the row for 3 must be present where that code can occur and absent
    // where it cannot.
    EXPECT_EQ(page.find("  3  Pivra is not running") != std::string::npos, may_say_not_running) << page;
    if (name == "run") {
      EXPECT_NE(page.find("the command's own exit code"), std::string::npos) << page;
    }
  }
}

// The usage line begins with the program name given by the caller, and each subcommand level adds
// its name to it. Here --wait is the last word, so no value is left for it to take.
TEST(Help, UsageLinesUseTheProgramName) {
  ParseOutcome outcome = parse_arguments(build_cli_definition(), "pivra.exe", {"agents", "install", "--wait"});
  EXPECT_EQ(std::get<ParserExit>(outcome).text,
            "error: a value is required for '--wait <WAIT>' but none was supplied\n"
            "\n"
            "Usage: pivra.exe agents install [OPTIONS]\n"
            "\n"
            "For more information, try '--help'.\n");
}

} // namespace
} // namespace pivra::cli

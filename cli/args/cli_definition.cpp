/*
 * Describes the whole command line as data: a tree of CommandDef records with their arguments,
 * value types, defaults and help texts. Nothing is parsed or run here. build_cli_definition makes
 * the top record and passes it to define_subcommands, which appends one record per subcommand from
 * the small builder functions. define_fields adds the options that push and update share. Records
 * are passed by value and moved along, so a builder must keep what the next step returns.
 */
#include "cli/args/cli_definition.h"

#include <string>

#ifndef PIVRA_VERSION
#error "PIVRA_VERSION must be defined by the build"
#endif

namespace pivra::cli {
namespace {

// Shown for the bare tool only. It also covers --help and --version and points out that `pivra
// run` passes on a foreign exit code, which the per-command texts leave out.
constexpr std::string_view kTopExitCodes =
    "Exit codes:\n"
    "  0  done (also after --help and --version)\n"
    "  1  the command failed, or Pivra refused it\n"
    "  2  the command line was not understood\n"
    "  3  Pivra is not running (start pivra_app)\n"
    "  `pivra run` ends with the exit code of the command it ran\n"
    "\n"
    "Titles are at most 120 characters, subtitles at most 240.\n";

// Commands that talk to pivra_app.
constexpr std::string_view kExitCodes =
    "Exit codes:\n"
    "  0  done\n"
    "  1  the command failed, or Pivra refused it\n"
    "  2  the command line was not understood\n"
    "  3  Pivra is not running (start pivra_app)\n";

// Commands that never talk to pivra_app.
constexpr std::string_view kLocalExitCodes =
    "Exit codes:\n"
    "  0  done\n"
    "  1  the command failed\n"
    "  2  the command line was not understood\n";

// Follows the shell convention for signals: a command ended by signal 9 gives 128 + 9 = 137. Code
// 3 is missing on purpose, because the command runs even without the app.
constexpr std::string_view kRunExitCodes =
    "Exit codes:\n"
    "  the command's own exit code; 1 for a code above 255, 128+N when signal N ended it,\n"
    "  127 when it could not be started (the command runs even when Pivra is not running)\n"
    "  2  the command line was not understood\n";

// Replaces the default closing text as a whole, so it has to repeat the exit codes after the
// set-up lines.
constexpr std::string_view kHookUse =
    "Evaluate it once per session, from the shell's start-up file:\n"
    "  ~/.bashrc   eval \"$(pivra hook bash)\"\n"
    "  ~/.zshrc    eval \"$(pivra hook zsh)\"\n"
    "  PowerShell  pivra hook powershell | Out-String | Invoke-Expression\n"
    "\n"
    "Exit codes:\n"
    "  0  done\n"
    "  1  the command failed\n"
    "  2  the command line was not understood\n";

// Defaults are handed over as text, hence the std::to_string calls below. UsageArgs and the
// records with a wait member start with the same 1 and 60; change both places together.
constexpr unsigned kDefaultUsageDays = 1;
constexpr unsigned kDefaultWaitSeconds = 60;

// The default closing text lists exit code 3, so a command that never talks to the app must pass
// its own text, as agents and hook do.
CommandDef command(std::string_view name, std::string_view about, std::string_view after_help = kExitCodes) {
  CommandDef c;
  c.name = name;
  c.about = about;
  c.after_help = after_help;
  return c;
}

CommandDef push_command() {
  CommandDef c = command("push", "Show an activity (or replace the one with the same --id)");
  c.args.push_back(positional("title", "Title text (at most 120 characters)").as_required());
  c.args.push_back(option("id", "id", "Stable id, so later commands can update it"));
  c.args.push_back(option("source", "source", "Name of the app or script sending this").with_default("cli"));
  // The record is moved in and comes back with the shared options added. Without the assignment, c
  // would be left moved-from and the result lost.
  c = define_fields(std::move(c));
  c.args.push_back(flag("json", "json", "Print the created activity as JSON instead of just its id"));
  return c;
}

CommandDef update_command() {
  CommandDef c = command("update", "Change fields of an existing activity");
  c.args.push_back(positional("id", "Activity id").as_required());
  // The title is an option here because the positional slot holds the id; in push it is the
  // positional itself. The letter t is free, as define_fields takes only s, i, p and a.
  c.args.push_back(option("title", "title", "New title (at most 120 characters)").with_short('t'));
  return define_fields(std::move(c));
}

CommandDef done_command() {
  CommandDef c = command("done", "Mark an activity as finished (success, or failed with --error)");
  c.args.push_back(positional("id", "Activity id").as_required());
  c.args.push_back(flag("error", "error", "Mark as failed instead of successful"));
  c.args.push_back(option("title", "title", "New title (at most 120 characters)").with_short('t'));
  c.args.push_back(option("subtitle", "subtitle", "New second line (at most 240 characters)").with_short('s'));
  // The default is written the way a user would type it, because DoneArgs keeps the duration as
  // text and leaves reading it to the subcommand.
  c.args.push_back(option("ttl", "ttl", "How long to keep showing it (more than 0, at most 7d)")
                       .with_type(ValueType::Ttl)
                       .with_default("8s"));
  return c;
}

CommandDef rm_command() {
  CommandDef c = command("rm", "Remove an activity");
  c.args.push_back(positional("id", "Activity id").as_required());
  return c;
}

CommandDef ls_command() {
  CommandDef c = command("ls", "List live activities");
  c.args.push_back(flag("json", "json", ""));
  return c;
}

CommandDef run_command() {
  CommandDef c = command("run", "Run a command and show its progress on the island", kRunExitCodes);
  c.args.push_back(option("title", "title", "Title on the island (defaults to the command)").with_short('t'));
  // Required, so a parsed run has at least one word. Words after `--` belong to the child: in
  // `pivra run -t Build -- make -k`, the -t sets the title and the -k goes to make.
  c.args.push_back(
      positional("command", "The command to run, after `--`").as_required().as_list(ListKind::TrailingList));
  return c;
}

CommandDef timer_command() {
  CommandDef c = command("timer", "Start a countdown timer, e.g. `pivra timer 25m Focus`");
  c.args.push_back(positional("duration", "Duration: 90, 90s, 5m, 1h30m").with_type(ValueType::PositiveDuration).as_required());
  // A list, so a label of several words needs no quotes: `pivra timer 25m Deep work` gives the
  // duration 25m and the label words Deep and work.
  c.args.push_back(positional("label", "Label shown on the island").as_list(ListKind::List));
  return c;
}

CommandDef watch_command() {
  CommandDef c = command("watch", "Print events (button clicks, updates) as they happen");
  c.args.push_back(flag("json", "json", "Print raw JSON, one event per line"));
  c.args.push_back(flag("actions", "actions", "Only show button clicks"));
  return c;
}

CommandDef focus_command() {
  CommandDef c = command("focus",
                          "Focus sessions: `pivra focus 25m Writing`, `pivra focus break`, `pivra focus stop`, "
                          "`pivra focus status`");
  // break, stop and status are plain words in this list, not subcommands, and the list has no
  // value type. `pivra focus 25m Writing` therefore yields 25m and Writing as typed, and telling a
  // duration from a label is left to the code that runs the command.
  c.args.push_back(positional("args", "A duration and/or label, or `break [duration]`, `stop`, `status`")
                       .as_list(ListKind::TrailingList));
  return c;
}

CommandDef usage_command() {
  CommandDef c = command("usage", "Screen time and focus history (stored only on this computer)");
  c.args.push_back(option("days", "days", "How many days to show, ending today")
                       .with_type(ValueType::Count)
                       .with_default(std::to_string(kDefaultUsageDays)));
  c.args.push_back(flag("json", "json", ""));
  return c;
}

CommandDef status_command() { return command("status", "Check that Pivra is running"); }

CommandDef agents_command() {
  CommandDef c = command("agents", "AI coding agents on the island: `pivra agents install`, `remove` or `status`",
                         kLocalExitCodes);
  // `pivra agents` alone has nothing to run: AgentsCommand holds only install, remove and status,
  // so the bare form shows the help.
  c.help_when_bare = true;

  CommandDef install = command(
      "install", "Show coding agent sessions on the island (adds Pivra's hooks to the agents' settings)",
      kLocalExitCodes);
  install.args.push_back(option("agent", "agent",
                                "claude, codex, gemini, all, or a list (codex,gemini). Default: Claude Code, plus "
                                "Codex and Gemini CLI when they are on this computer")
                             .with_type(ValueType::AgentList));
  install.args.push_back(option("wait", "wait", "Seconds a permission card waits for Allow or Deny on the island")
                             .with_type(ValueType::U32)
                             .with_default(std::to_string(kDefaultWaitSeconds)));
  install.args.push_back(option("settings", "settings",
                                "The file to edit, for a single agent (default: Claude Code's "
                                "~/.claude/settings.json, Codex's ~/.codex/hooks.json, Gemini's "
                                "~/.gemini/settings.json)"));
  install.args.push_back(option("exe", "exe", "The pivra program the hooks run (default: this one)"));
  c.subcommands.push_back(std::move(install));

  CommandDef remove =
      command("remove", "Remove Pivra's hooks (from every agent unless --agent is given)", kLocalExitCodes);
  remove.args.push_back(option("agent", "agent", "").with_type(ValueType::AgentList));
  remove.args.push_back(option("settings", "settings", ""));
  CommandDef status = command("status", "Say whether the hooks are set up", kLocalExitCodes);
  // Gives status the same --agent and --settings options by copying them. This has to happen
  // before remove is moved into the list on the next line, or there may be nothing left to copy.
  status.args = remove.args;
  c.subcommands.push_back(std::move(remove));
  c.subcommands.push_back(std::move(status));
  return c;
}

// Meant to be called by hooks, not typed, so it is marked hidden. Its closing text promises exit
// code 0 in every case, a promise that the code running the hook has to keep.
CommandDef agent_hook_command() {
  CommandDef c = command("agent-hook", "Called by the coding agents' hooks (see `pivra agents install`)",
                         "Exit code: always 0, so an agent never stops because of Pivra\n");
  c.hidden = true;
  c.args.push_back(positional("agent", "Which agent is calling: `claude`, `codex` or `gemini`").as_required());
  // Not marked as required: without it the event comes from stdin.
  c.args.push_back(positional(
      "payload", "The event as JSON (Codex's `notify` program passes it here); read from stdin when left out"));
  c.args.push_back(option("wait", "wait", "Seconds a permission card waits for Allow or Deny")
                       .with_type(ValueType::U64)
                       .with_default(std::to_string(kDefaultWaitSeconds)));
  return c;
}

// Serves two uses through one positional: a shell name prints an integration script, while an
// agent name acts like agent-hook. The payload and --wait matter only for the second use and are
// hidden, so the help stays about shells.
CommandDef hook_command() {
  CommandDef c = command("hook", "Print a shell integration, e.g. `eval \"$(pivra hook bash)\"` in ~/.bashrc",
                         kHookUse);
  c.args.push_back(positional("shell",
                              "bash, zsh or powershell (`claude`, `codex` and `gemini` are the same as "
                              "`pivra agent-hook <agent>`)")
                       .with_type(ValueType::Shell)
                       .as_required());
  c.args.push_back(
      positional("payload", "For `codex`, `gemini`, `claude`: the event as JSON (default: stdin)").as_hidden());
  // The default matches the note at Hook::threshold, which keeps the duration as text.
  c.args.push_back(option("threshold", "threshold", "Show commands that run at least this long")
                       .with_type(ValueType::Duration)
                       .with_default("10s"));
  c.args.push_back(option("wait", "wait", "For `codex`, `claude`: seconds a permission card waits")
                       .with_type(ValueType::U64)
                       .with_default(std::to_string(kDefaultWaitSeconds))
                       .as_hidden());
  return c;
}

} // namespace

CommandDef build_cli_definition() {
  CommandDef top = command("pivra", "Show live activities on the Pivra island", kTopExitCodes);
  // The build supplies the version, and the #error at the top stops a build that does not.
  top.version = PIVRA_VERSION;
  top.help_when_bare = true;
  return define_subcommands(std::move(top));
}

// The order is the same as that of the alternatives in CliCommand, which is documented as the
// dispatch order; put a new command at the same place in both.
CommandDef define_subcommands(CommandDef top) {
  // Matches the 14 commands below. It only avoids regrowing the list while large records are
  // added, so a wrong number would not break anything.
  top.subcommands.reserve(14);
  top.subcommands.push_back(push_command());
  top.subcommands.push_back(update_command());
  top.subcommands.push_back(done_command());
  top.subcommands.push_back(rm_command());
  top.subcommands.push_back(ls_command());
  top.subcommands.push_back(run_command());
  top.subcommands.push_back(timer_command());
  top.subcommands.push_back(watch_command());
  top.subcommands.push_back(focus_command());
  top.subcommands.push_back(usage_command());
  top.subcommands.push_back(status_command());
  top.subcommands.push_back(agents_command());
  top.subcommands.push_back(agent_hook_command());
  top.subcommands.push_back(hook_command());
  return top;
}

// Adds the ten options that fill the Fields record, so push and update cannot drift apart. A
// caller that adds its own short letters must avoid s, i, p and a.
CommandDef define_fields(CommandDef c) {
  c.args.push_back(option("subtitle", "subtitle", "Second line of text (at most 240 characters)").with_short('s'));
  c.args.push_back(
      option("icon", "icon", "Emoji, short text or builtin:<name> (e.g. builtin:rocket)").with_short('i'));
  c.args.push_back(
      option("progress", "progress", "Progress as 0.4, 40 or 40% (switches to the progress template)")
                       .with_short('p')
                       .with_type(ValueType::Progress));
  c.args.push_back(option("state", "state", "active, success, warning, error or info").with_type(ValueType::State));
  c.args.push_back(option("priority", "priority", "low, normal, high or urgent").with_type(ValueType::Priority));
  c.args.push_back(
      option("template", "template", "status, progress, countdown, level or alert").with_type(ValueType::Template));
  c.args.push_back(option("ttl", "ttl", "Remove automatically after this long (e.g. 10s, 5m; at most 7d)").with_type(ValueType::Ttl));
  c.args.push_back(option("countdown", "countdown", "Count down for this long (e.g. 5m)").with_type(ValueType::PositiveDuration));
  c.args.push_back(flag("elapsed", "elapsed", "Show a running timer since now"));
  c.args.push_back(option("actions", "action",
                          "Add a button: \"Label\" or \"Label=https://link\" (repeatable, max 3; clicking it closes "
                          "the activity)")
                       .with_short('a')
                       .with_type(ValueType::Action)
                       .as_repeatable());
  return c;
}

} // namespace pivra::cli

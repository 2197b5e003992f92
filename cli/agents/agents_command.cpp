/*
 * Installs, removes and reports the hooks that make coding agents run this program. Each command
 * first turns the --agent and --settings choices into a list of targets, an agent paired with its
 * settings file, then handles them in order and prints one result per target. The default differs:
 * install takes Claude plus the agents found on the computer, while remove and status cover all of
 * them. The first error ends a command and goes back to the caller as a Result, so targets handled
 * before it keep their changes.
 */
#include "cli/agents/agents_command.h"

#include "cli/agents/this_program.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "core/agents/agent_hooks.h"
#include "core/agents/agent_paths.h"
#include "core/agents/codex_config.h"
#include "core/text/unicode.h"

namespace fs = std::filesystem;

namespace pivra::cli {
namespace {

// Writes by length, as a string_view need not end in a null byte. The flush makes each target's
// lines appear before work on the next one starts.
void print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// An unknown folder counts as absent, and so does one that cannot be examined: the error_code
// overload returns false instead of throwing.
bool is_directory(const std::optional<fs::path>& folder) {
  std::error_code ec;
  return folder && fs::is_directory(*folder, ec);
}

// The program the hooks will run: --exe made absolute (the agents start it
// from their own working folders), else this program.
Result<std::string> executable_text(const std::optional<std::string>& exe) {
  std::error_code ec;
  if (exe) {
    const fs::path absolute = exe->empty() ? fs::path() : fs::absolute(*exe, ec);
    // An empty --exe, or a path that cannot be made absolute, is passed on as given, so the
    // install's file check can name it in its message.
    if (ec || absolute.empty()) return std::string(*exe);
    return absolute.string();
  }
  return this_program_path();
}

// Keeps the permission wait between 5 and 540 seconds: 0 becomes 5, 600 becomes 540.
std::uint32_t clamp_wait(std::uint32_t wait) { return std::clamp<std::uint32_t>(wait, 5, 540); }

std::string agent_note(Agent agent, std::uint32_t wait) {
  switch (agent) {
  case Agent::claude:
    return fmt::format(
        "  Sessions now show on the island. Permission requests wait {}s for Allow or Deny there.\n"
        "  Already-open sessions pick this up when they restart.\n",
        wait);
  case Agent::codex:
    return fmt::format(
        "  Start Codex, open /hooks and trust Pivra's hooks: Codex skips new or changed hooks until then,\n"
        "  so trust them again after an install that changes them (another --wait, pivra moved).\n"
        "  Permission requests wait {}s for Allow or Deny on the island. Restart open sessions.\n",
        wait);
  case Agent::gemini:
    return "  Sessions now show on the island. Gemini CLI can't be answered from outside, so its\n"
           "  questions show on the island and are answered in the terminal. Restart open sessions.\n";
  }
  return {};
}

// Remove and status handle all three agents when nothing was chosen.
Result<std::vector<AgentTarget>> resolve_all_by_default(const std::optional<std::string>& agent,
                                                        const std::optional<std::string>& settings) {
  // Passes "all" explicitly because leaving the agent out means "those found here", which would
  // skip hooks left in the settings of an agent whose home folder is not found.
  if (!agent && !settings) return resolve_agent_targets(std::string("all"), std::nullopt);
  return resolve_agent_targets(agent, settings);
}

} // namespace

Result<std::vector<AgentTarget>> resolve_agent_targets(const std::optional<std::string>& agent,
                                                       const std::optional<std::string>& settings) {
  auto choice = parse_agent_list(agent ? *agent : std::string());
  if (!choice) return choice.take_error();

  // One settings file can belong to only one agent, so "all" or a list of several is refused.
  // Without --agent the file is taken to be Claude's.
  if (settings) {
    Agent chosen = Agent::claude;
    if (choice->kind == AgentChoiceKind::all || choice->agents.size() > 1) {
      return Error{"--settings needs a single --agent"};
    }
    if (choice->kind == AgentChoiceKind::list) chosen = choice->agents.front();
    return std::vector<AgentTarget>{{fs::path(*settings), chosen}};
  }

  std::vector<Agent> agents = choice->agents;
  if (choice->kind == AgentChoiceKind::none) {
    // Claude is included even if its folder does not exist; the other two need an existing home
    // folder.
    agents = {Agent::claude};
    if (is_directory(codex_home())) agents.push_back(Agent::codex);
    if (is_directory(gemini_home())) agents.push_back(Agent::gemini);
  }
  std::vector<AgentTarget> targets;
  for (const Agent each : agents) {
    auto path = agent_settings_path(each);
    // One unknown path fails the whole call, so the caller never starts on a partial list.
    if (!path) return Error{fmt::format("could not find {}'s settings folder; pass --settings", agent_long_name(each))};
    targets.push_back({std::move(*path), each});
  }
  return targets;
}

Result<std::uint32_t> cli_agents_install(const AgentsInstallArgs& args, std::FILE* out, std::FILE* err) {
  auto targets = resolve_agent_targets(args.agent, args.settings);
  if (!targets) return targets.take_error();
  const bool by_default = !args.agent && !args.settings;

  auto exe = executable_text(args.exe);
  if (!exe) return exe.take_error();
  std::error_code ec;
  // Checked before any settings file is touched, so a wrong path leaves every agent as it was.
  if (!fs::is_regular_file(*exe, ec)) return Error{fmt::format("{} does not exist", *exe)};

  // A lowercase copy with one kind of separator, used only for the search.
  // "/src/Target/debug/pivra" becomes "\src\target\debug\pivra" and matches;
  // "/opt/target-tools/pivra" does not, since a whole folder name is required.
  std::string folded = ascii_lower(*exe);
  std::replace(folded.begin(), folded.end(), '/', '\\');
  if (folded.find("\\target\\") != std::string::npos) {
    print(err, fmt::format("pivra: note: {} is a development build; the hooks stop working if it is rebuilt or "
                           "deleted. Use the installed pivra for everyday use.\n",
                           *exe));
  }

  const std::uint32_t wait = clamp_wait(args.wait);
  for (const AgentTarget& target : *targets) {
    if (auto installed = install_agent_hooks(target.agent, target.settings, *exe, wait); !installed) {
      return installed.take_error();
    }
    std::string lines = fmt::format("{}: Pivra's hooks are set up in {}.\n", agent_long_name(target.agent),
                                    target.settings.string());
    lines += agent_note(target.agent, wait);
    // The check needs the folder that holds the settings file; a bare file name has none, so it is
    // skipped. Failing to read the switch only adds a note, because the hooks are already
    // installed by then.
    if (target.agent == Agent::codex && target.settings.has_parent_path()) {
      Result<bool> disabled = codex_hooks_disabled(target.settings.parent_path());
      if (!disabled) {
        lines += fmt::format("  Note: {}; whether it switches hooks off is unknown.\n", disabled.error().message);
      } else if (*disabled) {
        lines += "  Note: hooks are switched off in Codex's config.toml ([features] hooks = false).\n";
      }
    }
    if (target.agent == Agent::gemini && gemini_hooks_disabled(target.settings)) {
      lines += "  Note: hooks are switched off in these settings (hooksConfig.enabled is false).\n";
    }
    print(out, lines);
  }

  // Only a default install can leave agents out without being told to, so only then are they
  // listed. Claude never appears here, since the default targets include it.
  if (by_default) {
    std::string left_out;
    for (const Agent agent : all_agents) {
      const bool targeted = std::any_of(targets->begin(), targets->end(),
                                        [agent](const AgentTarget& target) { return target.agent == agent; });
      if (targeted) continue;
      if (!left_out.empty()) left_out += ", ";
      left_out += agent_long_name(agent);
    }
    if (!left_out.empty()) {
      print(out, fmt::format("Not set up (not found on this computer): {}. Use --agent to set them up anyway.\n", left_out));
    }
  }
  return 0u;
}

Result<std::uint32_t> cli_agents_remove(const AgentsRemoveArgs& args, std::FILE* out) {
  auto targets = resolve_all_by_default(args.agent, args.settings);
  if (!targets) return targets.take_error();
  for (const AgentTarget& target : *targets) {
    auto removed = remove_agent_hooks(target.agent, target.settings);
    if (!removed) return removed.take_error();
    // Finding no hooks is a normal result, so running remove twice succeeds both times.
    if (*removed > 0) {
      print(out, fmt::format("{}: removed Pivra's {} hooks from {}.\n", agent_long_name(target.agent), *removed,
                             target.settings.string()));
    } else {
      print(out, fmt::format("{}: Pivra's hooks were not set up in {}.\n", agent_long_name(target.agent),
                             target.settings.string()));
    }
  }
  return 0u;
}

Result<std::uint32_t> cli_agents_status(const AgentsStatusArgs& args, std::FILE* out) {
  auto targets = resolve_all_by_default(args.agent, args.settings);
  if (!targets) return targets.take_error();
  const bool by_default = !args.agent && !args.settings;
  for (const AgentTarget& target : *targets) {
    const std::string_view name = agent_long_name(target.agent);
    if (agent_hooks_installed(target.agent, target.settings)) {
      print(out, fmt::format("{}: set up ({})\n", name, target.settings.string()));
    } else if (target.agent != Agent::claude && by_default && !is_directory(agent_home(target.agent))) {
      print(out, fmt::format("{}: not found on this computer\n", name));
    } else {
      print(out, fmt::format("{}: not set up. Run `pivra agents install --agent {}`.\n", name,
                             agent_name(target.agent)));
    }
  }
  return 0u;
}

Result<std::uint32_t> cli_agents(const AgentsCommand& command, std::FILE* out, std::FILE* err) {
  if (const auto* install = std::get_if<AgentsInstallArgs>(&command)) return cli_agents_install(*install, out, err);
  if (const auto* remove = std::get_if<AgentsRemoveArgs>(&command)) return cli_agents_remove(*remove, out);
  // Reached when the command is neither install nor remove; std::get would throw if it held
  // anything but the status arguments.
  return cli_agents_status(std::get<AgentsStatusArgs>(command), out);
}

} // namespace pivra::cli

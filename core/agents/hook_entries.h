#pragma once
// The hook entries that `pivra` writes into the agents' settings files, and
// how they are recognised, removed and added among entries of others.
//
// Shape shared by the three files: {"hooks": {"<Event>": [group, ...]}}, a
// group being {"hooks": [entry, ...]}. Our entries each sit in a group of
// their own; every other key, group and entry is left where it is.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/agents/agent.h"
#include "core/base/result.h"

namespace pivra {

// The executable's path as every hook entry names it: unchanged, but refused
// when it holds a line break. Error: "{} contains a line break, which can't be
// used in a hook command".
Result<std::string> hook_program_path(std::string_view exe);

// The command line of a hook entry, in the form POSIX sh runs (the agents run
// hook commands with sh -c or bash -c): the path single-quoted, each "'" in it
// written as '\'', then the words separated by spaces. Errors: those of
// hook_program_path.
Result<std::string> hook_command_line(std::string_view exe, std::span<const std::string> args);

using HookEntry = std::pair<std::string, nlohmann::ordered_json>;  // event name, entry

// One entry per event of the agent, in the order of its table; `wait_seconds`
// is the permission wait (Claude Code and Codex CLI). Claude Code's entries
// keep the program and its arguments apart; the others hold a command line.
// Errors: those of hook_program_path.
Result<std::vector<HookEntry>> build_hook_entries(Agent agent, std::string_view exe,
                                                               std::uint32_t wait_seconds);

// The events the agent's entries are written for, in table order.
std::span<const std::string_view> agent_hook_events(Agent agent);

// Whether an entry is one of ours.
using HookEntryRule = bool (*)(const nlohmann::ordered_json& entry);
// Entries whose command line runs pivra (or pivra.exe) with " agent-hook ":
// every form ever written is recognised (sh quoting, PowerShell's "& '...'",
// double quotes, a bare name).
bool is_own_hook_command(const nlohmann::ordered_json& entry);
// Claude Code's entries: a command ending "/pivra" or "/pivra.exe" and args
// beginning "agent-hook".
bool is_own_hook_args(const nlohmann::ordered_json& entry);
HookEntryRule agent_hook_rule(Agent agent);

// Removes the entries the rule picks (and the groups and event lists they
// leave empty) and returns how many were removed. Anything not of the
// expected shape is left alone.
std::size_t strip_hook_entries(nlohmann::ordered_json& settings,
                               const std::function<bool(const nlohmann::ordered_json&)>& rule);

// Whether an entry of ours runs the program `exe` as build_hook_entries names it.
bool hook_entry_runs(Agent agent, const nlohmann::ordered_json& entry, std::string_view exe);

// Our entries that run pivra by another full path are made to run `exe`: the
// words after the program and every other key stay. Entries naming pivra bare
// (found on PATH) are left alone. Returns how many changed. Errors: those of
// hook_program_path.
Result<std::size_t> repoint_hook_entries(nlohmann::ordered_json& settings, Agent agent, std::string_view exe);

// Appends {"hooks": [entry]} to each event's list, creating "hooks" and the
// lists at the end when missing. Errors: "the settings file is not a JSON
// object", "\"hooks\" in the settings file is not an object",
// "hooks.{} in the settings file is not a list".
Result<void> add_hook_entries(nlohmann::ordered_json& settings, std::span<const HookEntry> entries);

// True when every event named has at least one of our entries.
bool hooks_installed(const nlohmann::ordered_json& settings, std::span<const std::string_view> events,
                     HookEntryRule rule);

} // namespace pivra

/*
 * Builds the hook entries for the agents' settings and finds, repoints, strips and adds them in
 * parsed JSON. Claude Code's entries keep program and arguments apart, while those of Codex and
 * Gemini hold one shell line, so agent_hook_rule picks the test that recognises them. In the
 * settings, "hooks" maps an event to a list of groups, and a group has its own "hooks" list of
 * entries. All work is done on the caller's JSON in memory. add_hook_entries does not look for
 * earlier entries, so strip_hook_entries has to run first where doubles are unwanted.
 */
#include "core/agents/hook_entries.h"

#include <optional>

#include <fmt/format.h>

#include "core/text/unicode.h"

namespace pivra {
namespace {

using json = nlohmann::ordered_json;

// The builders make one entry for each name in these tables, and agent_hook_events hands out the
// same lists. A name added here therefore makes settings written earlier fail hooks_installed when
// they are checked against the new list.
constexpr std::string_view claude_events[] = {
    "UserPromptSubmit", "PreToolUse", "PostToolUse", "PostToolUseFailure", "PermissionRequest",
    "Notification",     "Stop",       "StopFailure", "SessionEnd",
};
constexpr std::string_view codex_events[] = {
    "UserPromptSubmit", "PreToolUse", "PostToolUse", "PermissionRequest", "Stop", "SessionEnd",
};
// These are Gemini CLI's own event names. A name added here also needs a branch in
// map_gemini_input, or its events arrive there with an empty name.
constexpr std::string_view gemini_events[] = {
    "BeforeAgent", "BeforeTool", "AfterTool", "Notification", "AfterAgent", "SessionEnd",
};

// Inside single quotes sh takes every byte as it is except "'" itself, which
// ends the quoted text: it is written as '\'' (end, escaped quote, restart).
std::string sh_single_quoted(std::string_view text) {
    // For example, it's becomes 'it'\''s'.
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    out += '\'';
    return out;
}

// Words are joined without quoting, so they must mean nothing special to a shell. The builders
// pass fixed words and a decimal number.
std::string join_words(std::span<const std::string> words) {
    std::string out;
    for (const auto& word : words) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

// ASCII lower-casing is enough to find "pivra" and " agent-hook " and keeps
// ICU out of the command-line tool.
std::string lower_with_slashes(std::string_view text) {
    // Both steps swap one byte for one byte, so a position found in the result is also valid in
    // the original text. own_words_start and repoint_hook_entries depend on that.
    std::string out = ascii_lower(text);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

bool ends_with(std::string_view text, std::string_view end) {
    // The size test comes first because the subtraction would wrap round for a text shorter than
    // the ending.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The program of a hook: named pivra (the Linux program) or pivra.exe, bare or as the last component.
bool names_pivra(std::string_view program) {
    // Expects text from lower_with_slashes. The slash in the endings keeps out names that merely
    // end the same way, such as /opt/notpivra.
    return program == "pivra" || program == "pivra.exe" || ends_with(program, "/pivra") ||
           ends_with(program, "/pivra.exe");
}

// The program named before the words, with the shell's decoration around it
// removed: PowerShell's call operator and the quotes at both ends.
std::string_view program_of(std::string_view text) {
    std::string_view program = trim_white_space(text);
    while (!program.empty() && program.front() == '&') program.remove_prefix(1);
    // Trimmed a second time because "& 'c:/x/pivra.exe'" still has a space in front once the "&"
    // is gone, and that space would hide the quote.
    program = trim_white_space(program);
    const auto is_quote = [](char c) { return c == '"' || c == '\''; };
    while (!program.empty() && is_quote(program.front())) program.remove_prefix(1);
    while (!program.empty() && is_quote(program.back())) program.remove_suffix(1);
    return program;
}

// An entry of another shape gives empty text, which neither ownership rule accepts, so foreign
// entries pass through without an error.
std::string command_text(const json& entry) {
    if (!entry.is_object()) return {};
    const auto found = entry.find("command");
    if (found == entry.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

json claude_entry(std::string_view exe, std::vector<std::string> args, std::string_view last_key, json last_value) {
    json entry = json::object();
    entry["type"] = "command";
    entry["command"] = std::string(exe);
    entry["args"] = std::move(args);
    // Goes in last because ordered_json writes keys in the order they were added.
    entry[std::string(last_key)] = std::move(last_value);
    return entry;
}

std::vector<HookEntry> claude_entries(const std::string& program, std::uint32_t wait) {
    const std::vector<std::string> args = {"agent-hook", "claude"};
    const std::vector<std::string> wait_args = {"agent-hook", "claude", "--wait", std::to_string(wait)};
    std::vector<HookEntry> out;
    for (const std::string_view event : claude_events) {
        json entry;
        if (event == "PermissionRequest") {
            // The agent's limit is 15 seconds longer than the hook's own wait, so a wait of 60
            // gives 75. The 15ull makes the sum 64 bits wide; a 32-bit one could wrap for a very
            // large wait.
            entry = claude_entry(program, wait_args, "timeout", wait + 15ull);
        } else if (event == "UserPromptSubmit" || event == "Stop" || event == "StopFailure" || event == "SessionEnd") {
            entry = claude_entry(program, args, "timeout", 5);
        } else {
            // Left for this branch are PreToolUse, PostToolUse, PostToolUseFailure and
            // Notification, which get "async" in place of a timeout.
            entry = claude_entry(program, args, "async", true);
        }
        out.emplace_back(std::string(event), std::move(entry));
    }
    return out;
}

Result<std::vector<HookEntry>> codex_entries(std::string_view exe, std::uint32_t wait) {
    const std::vector<std::string> args = {"agent-hook", "codex"};
    const std::vector<std::string> wait_args = {"agent-hook", "codex", "--wait", std::to_string(wait)};
    std::vector<HookEntry> out;
    for (const std::string_view event : codex_events) {
        const bool permission = event == "PermissionRequest";
        auto line = hook_command_line(exe, permission ? wait_args : args);
        // The path is the same for each event, so a bad one fails at the first and no partial list
        // is returned.
        if (!line) return line.take_error();
        json entry = json::object();
        entry["type"] = "command";
        entry["command"] = std::move(*line);
        if (permission) {
            entry["timeout"] = wait + 15ull;
        } else if (event == "PreToolUse" || event == "PostToolUse") {
            entry["async"] = true;
            entry["timeout"] = 10;
        } else {
            entry["timeout"] = event == "SessionEnd" ? 3 : 5;
        }
        out.emplace_back(std::string(event), std::move(entry));
    }
    return out;
}

Result<std::vector<HookEntry>> gemini_entries(std::string_view exe) {
    const std::vector<std::string> args = {"agent-hook", "gemini"};
    // One command line serves all the events, as the event name is not among its words. There is
    // no wait argument, so build_hook_entries ignores wait_seconds for this agent.
    auto command = hook_command_line(exe, args);
    if (!command) return command.take_error();
    std::vector<HookEntry> out;
    for (const std::string_view event : gemini_events) {
        json entry = json::object();
        entry["name"] = fmt::format("pivra-{}", event);
        entry["type"] = "command";
        entry["command"] = *command;
        entry["timeout"] = 5000;
        entry["description"] = "Shows this session on the Pivra island";
        out.emplace_back(std::string(event), std::move(entry));
    }
    return out;
}

// Guards the group["hooks"] lookups elsewhere: groups of another shape are skipped when entries
// are visited and kept as they are when entries are stripped.
bool is_group_with_list(const json& group) {
    if (!group.is_object()) return false;
    const auto inner = group.find("hooks");
    return inner != group.end() && inner->is_array();
}

// Where the words begin in a command line of ours: the first " agent-hook "
// whose text before it names pivra.
std::optional<std::size_t> own_words_start(std::string_view command) {
    const std::string folded = lower_with_slashes(command);
    for (std::size_t at = folded.find(" agent-hook "); at != std::string::npos;
         at = folded.find(" agent-hook ", at + 1)) {
        // With "'/opt/my agent-hook dir/pivra' agent-hook codex" the first hit has /opt/my before
        // it and is passed over; the second has a path ending in /pivra and is taken. The position
        // returned is that of the space before agent-hook.
        if (names_pivra(program_of(std::string_view(folded).substr(0, at)))) return at;
    }
    return std::nullopt;
}

// Every hook entry of every event, in the file's order.
template <class Visit>
void for_each_hook_entry(json& settings, Visit visit) {
    if (!settings.is_object()) return;
    const auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) return;
    for (auto& [event, groups] : hooks->items()) {
        if (!groups.is_array()) continue;
        for (auto& group : groups) {
            if (!is_group_with_list(group)) continue;
            // The entry is passed by reference and may be changed in place, but the visitor must
            // not add or remove entries, since that would upset the loops running over them.
            for (auto& entry : group["hooks"]) visit(entry);
        }
    }
}

} // namespace

Result<std::string> hook_program_path(std::string_view exe) {
    // sh would take a quoted line feed as it is, but a hook command is one
    // line of text wherever an agent shows or parses it.
    if (exe.find('\n') != std::string_view::npos) {
        return Error{fmt::format("{} contains a line break, which can't be used in a hook command", exe)};
    }
    return std::string(exe);
}

Result<std::string> hook_command_line(std::string_view exe, std::span<const std::string> args) {
    auto program = hook_program_path(exe);
    if (!program) return program.take_error();
    // Only the program is quoted, giving '/opt/pivra/bin/pivra' agent-hook codex, so a path with
    // spaces stays one word.
    return fmt::format("{} {}", sh_single_quoted(*program), join_words(args));
}

Result<std::vector<HookEntry>> build_hook_entries(Agent agent, std::string_view exe,
                                                               std::uint32_t wait_seconds) {
    switch (agent) {
    case Agent::claude: {
        auto program = hook_program_path(exe);
        if (!program) return program.take_error();
        // The path goes in unquoted, because this form keeps the arguments in a list of their own.
        return claude_entries(*program, wait_seconds);
    }
    case Agent::codex: return codex_entries(exe, wait_seconds);
    case Agent::gemini: return gemini_entries(exe);
    }
    return std::vector<HookEntry>{};
}

// The spans point at constant tables that last as long as the program, so callers may keep them.
std::span<const std::string_view> agent_hook_events(Agent agent) {
    switch (agent) {
    case Agent::claude: return claude_events;
    case Agent::codex: return codex_events;
    case Agent::gemini: return gemini_events;
    }
    return {};
}

// Each " agent-hook " is tried: the path before the words may hold that text too.
bool is_own_hook_command(const json& entry) { return own_words_start(command_text(entry)).has_value(); }

// Requires a path ending in the program's name, so a bare "pivra" is not recognised here, although
// the command-line rule accepts it.
bool is_own_hook_args(const json& entry) {
    const std::string command = lower_with_slashes(command_text(entry));
    // An entry that is not an object has empty command text and leaves here, so the find below
    // runs only on objects.
    if (!ends_with(command, "/pivra") && !ends_with(command, "/pivra.exe")) return false;
    const auto args = entry.find("args");
    if (args == entry.end() || !args->is_array() || args->empty()) return false;
    const json& first = args->front();
    return first.is_string() && first.get_ref<const std::string&>() == "agent-hook";
}

HookEntryRule agent_hook_rule(Agent agent) { return agent == Agent::claude ? is_own_hook_args : is_own_hook_command; }

// Stricter than the ownership rule: the entry must be ours and also name exactly this program,
// compared without folding case or slashes.
bool hook_entry_runs(Agent agent, const json& entry, std::string_view exe) {
    if (!agent_hook_rule(agent)(entry)) return false;
    const std::string command = command_text(entry);
    if (agent == Agent::claude) return command == exe;
    const std::string program = sh_single_quoted(exe);
    // 12 is the length of " agent-hook " with both spaces. Checking it after the quoted path makes
    // sure that the path ends there and is not just the start of a longer word.
    return command.starts_with(program) && command.compare(program.size(), 12, " agent-hook ") == 0;
}

Result<std::size_t> repoint_hook_entries(json& settings, Agent agent, std::string_view exe) {
    auto path = hook_program_path(exe);
    if (!path) return path.take_error();
    const HookEntryRule rule = agent_hook_rule(agent);
    std::size_t changed = 0;
    for_each_hook_entry(settings, [&](json& entry) {
        // Entries of others and those already pointing at this path are left alone, so a second
        // run with the same path changes nothing and returns 0.
        if (!rule(entry) || hook_entry_runs(agent, entry, *path)) return;
        const std::string command = command_text(entry);
        if (agent == Agent::claude) {
            // Only absolute paths that begin with a slash are replaced; a path with a drive letter
            // stays as it is.
            if (!command.starts_with('/')) return;
            entry["command"] = *path;
        } else {
            // Cannot be empty here, because the rule accepted this entry through the same search.
            const std::size_t words = *own_words_start(command);
            if (!program_of(std::string_view(command).substr(0, words)).starts_with('/')) return;
            // Keeps everything from the space before agent-hook onward: '/old/pivra' agent-hook
            // codex --wait 60 changes only its quoted path, and the chosen wait survives.
            entry["command"] = sh_single_quoted(*path) + command.substr(words);
        }
        ++changed;
    });
    return changed;
}

// Returns how many entries were removed; with 0 the settings hold what they held before. Groups
// and events are dropped only when the removal itself emptied them, and the outer "hooks" object
// stays even if nothing is left in it.
std::size_t strip_hook_entries(json& settings, const std::function<bool(const json&)>& rule) {
    if (!settings.is_object()) return 0;
    const auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) return 0;

    std::size_t total = 0;
    std::vector<std::string> emptied_events;
    for (auto& [event, groups] : hooks->items()) {
        if (!groups.is_array()) continue;
        std::size_t removed_here = 0;
        json kept_groups = json::array();
        for (auto& group : groups) {
            if (!is_group_with_list(group)) {
                // A group of unknown shape is not ours to judge, so it is carried over unchanged.
                kept_groups.push_back(std::move(group));
                continue;
            }
            json& inner = group["hooks"];
            // Noted before the list is rebuilt, to tell a group that was empty all along, which is
            // kept, from one emptied just now, which is dropped with its other keys.
            const bool was_empty = inner.empty();
            json kept_entries = json::array();
            for (auto& entry : inner) {
                if (rule(entry)) ++removed_here;
                else kept_entries.push_back(std::move(entry));
            }
            inner = std::move(kept_entries);
            if (was_empty || !inner.empty()) kept_groups.push_back(std::move(group));
        }
        groups = std::move(kept_groups);
        total += removed_here;
        // Names are only collected here, because erasing from the object while looping over it
        // would invalidate the iteration.
        if (removed_here > 0 && groups.empty()) emptied_events.push_back(event);
    }
    for (const auto& event : emptied_events) hooks->erase(event);
    return total;
}

Result<void> add_hook_entries(json& settings, std::span<const HookEntry> entries) {
    // The checks run as the entries are added. An error for a later event leaves the earlier ones
    // in settings, so the caller should write the value out only on success.
    if (!settings.is_object()) return Error{"the settings file is not a JSON object"};
    if (!settings.contains("hooks")) settings["hooks"] = json::object();
    json& hooks = settings["hooks"];
    if (!hooks.is_object()) return Error{"\"hooks\" in the settings file is not an object"};
    for (const auto& [event, entry] : entries) {
        if (!hooks.contains(event)) hooks[event] = json::array();
        json& groups = hooks[event];
        if (!groups.is_array()) return Error{fmt::format("hooks.{} in the settings file is not a list", event)};
        // Each entry gets a new group at the end of the list, so existing groups keep their place
        // and content.
        json group = json::object();
        group["hooks"] = json::array({entry});
        groups.push_back(std::move(group));
    }
    return {};
}

// One matching entry is enough for an event, but a single event without one makes the answer
// false. An empty event list gives true, whatever the settings hold.
bool hooks_installed(const json& settings, std::span<const std::string_view> events, HookEntryRule rule) {
    for (const std::string_view event : events) {
        if (!settings.is_object()) return false;
        const auto hooks = settings.find("hooks");
        if (hooks == settings.end() || !hooks->is_object()) return false;
        const auto groups = hooks->find(event);
        if (groups == hooks->end() || !groups->is_array() || groups->empty()) return false;
        bool found = false;
        for (const auto& group : *groups) {
            if (!is_group_with_list(group)) continue;
            for (const auto& entry : *group.find("hooks")) {
                if (rule(entry)) found = true;
            }
        }
        if (!found) return false;
    }
    return true;
}

} // namespace pivra

/*
 * Words agent events as short card texts and derives the card ids. tool_title chooses a phrase by
 * tool name and fills it from the tool input through shell_command_text, tool_file_path or
 * patch_title; ask_title reuses that phrase and changes its verb, except for shell tools. Input of
 * an unexpected shape gives none in the lookups, and the titles then fall back to a fixed phrase.
 * Limits apply to the inserted part, not to the finished sentence.
 */
#include "core/agents/island_text.h"

#include <fmt/format.h>

#include <vector>

#include "core/text/clip_line.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Lines split at line feeds; a carriage return before one belongs to the break.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Only a carriage return directly before a line feed goes; one that ends the whole text
        // stays in the line.
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // npos + 1 wraps to 0, so without this break the last line would be pushed forever.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<std::string> first_nonblank_line(std::string_view text) {
    for (const std::string_view line : split_lines(text)) {
        const std::string_view trimmed = trim_white_space(line);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return std::nullopt;
}

std::string replace_first(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "mcp__github__create_issue" -> "github".
std::string_view mcp_server_part(std::string_view name) {
    // The prefix is stripped as often as it repeats, so "mcp__mcp__x__y" gives "x". With no
    // further "__" the find returns npos and substr keeps the rest: "mcp__solo" gives "solo".
    constexpr std::string_view prefix = "mcp__";
    while (starts_with(name, prefix)) name.remove_prefix(prefix.size());
    return name.substr(0, name.find("__"));
}

// Looks for the patch under "command", then "patch", then "input". A command array such as
// ["apply_patch", "*** Begin Patch\n..."] arrives joined by a space, which changes only its first
// line; the file headers below still start their own lines.
std::string patch_title(const ToolInput& input) {
    std::optional<std::string> patch = shell_command_text(input);
    if (!patch) {
        if (auto text = json_text_field(input, "patch")) patch = std::string(*text);
        else if (auto other = json_text_field(input, "input")) patch = std::string(*other);
    }
    if (!patch) return "Editing files";
    std::vector<std::string> files;
    for (const std::string_view line : split_lines(*patch)) {
        if (auto file = apply_patch_files(line)) files.push_back(std::move(*file));
    }
    if (files.empty()) return "Editing files";
    if (files.size() == 1) return fmt::format("Editing {}", clip_text(files[0], 60));
    // The count is of header lines after the first, so three headers read "and 2 more". The name
    // is cut to 50 instead of 60 because the count follows it.
    return fmt::format("Editing {} and {} more", clip_text(files[0], 50), files.size() - 1);
}

// The comparison is exact and case-sensitive, so each spelling a tool may use needs its own entry.
bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
    for (const std::string_view candidate : names) {
        if (name == candidate) return true;
    }
    return false;
}

} // namespace

std::string clip_text(std::string_view text, std::size_t limit) {
    return clip_line(text, limit, ControlChars::drop);
}

std::string session_activity_id(Agent agent, std::string_view session_id) {
    std::string collected;
    for (const char c : session_id) {
        // Counts kept characters, not those read: "3f2a9c1b-e07d-4c1a" gives "3f2a9c1be07d".
        // Sessions that agree in these 12 share an id.
        if (collected.size() == 12) break;
        // Explicit ranges keep the test independent of the locale and reject every byte of a
        // multi-byte UTF-8 character.
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (alnum) collected.push_back(c);
    }
    if (collected.empty()) collected = "session";
    return fmt::format("agent.{}.{}", agent_name(agent), collected);
}

std::string ask_card_id(Agent agent, std::string_view session_id) {
    return session_activity_id(agent, session_id) + ".ask";
}

std::string short_path(Agent agent, std::string_view folder) {
    while (!folder.empty() && is_separator(folder.back())) folder.remove_suffix(1);
    // The separators must be gone by now, since file_name of "project/" is empty and would bring
    // up the agent's long name instead.
    const std::string_view last = file_name(folder);
    if (last.empty()) return std::string(agent_long_name(agent));
    return clip_text(last, 60);
}

std::string_view file_name(std::string_view path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

std::optional<std::string> tool_file_path(const ToolInput& input) {
    for (const std::string_view key : {"file_path", "notebook_path", "path"}) {
        // A non-string moves on to the next key, but a string ending in a separator is accepted
        // and gives an empty name: "docs/" ends the search with "".
        if (auto text = json_text_field(input, key)) return std::string(file_name(*text));
    }
    return std::nullopt;
}

std::optional<std::string_view> json_text_field(const ToolInput& input, std::string_view key) {
    if (!input || !input->is_object()) return std::nullopt;
    const auto found = input->find(key);
    if (found == input->end() || !found->is_string()) return std::nullopt;
    // The view points into the string held by `input`, which must outlive it and stay unchanged
    // meanwhile.
    return std::string_view(found->get_ref<const std::string&>());
}

std::string first_line(std::string_view text) {
    if (auto line = first_nonblank_line(text)) return std::move(*line);
    return std::string(text);
}

std::optional<std::string> first_line_opt(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return first_nonblank_line(*text);
}

bool is_shell_tool(std::string_view tool_name) {
    return is_one_of(tool_name, {"Bash", "PowerShell", "shell", "local_shell", "exec_command", "run_shell_command"});
}

std::optional<std::string> shell_command_text(const ToolInput& input) {
    if (!input || !input->is_object()) return std::nullopt;
    const auto found = input->find("command");
    if (found == input->end()) return std::nullopt;
    if (found->is_string()) return found->get<std::string>();
    if (!found->is_array()) return std::nullopt;

    std::vector<std::string> words;
    for (const auto& item : *found) {
        // Other items are dropped before the words are counted, so ["cmd", 5, "/C", "dir"] has
        // three words and gives "dir".
        if (item.is_string()) words.push_back(item.get<std::string>());
    }
    if (words.empty()) return std::nullopt;
    // With one of these switches in the middle, the third word is the script itself, and the
    // shell's name would only hide it. ["bash", "-x", "run.sh"] has no such switch and is joined
    // whole.
    if (words.size() == 3 && is_one_of(words[1], {"-lc", "-c", "/C", "/c", "-Command"})) return words[2];
    std::string joined = words[0];
    for (std::size_t i = 1; i < words.size(); ++i) joined += " " + words[i];
    return joined;
}

std::optional<std::string> apply_patch_files(std::string_view line) {
    line = trim_white_space(line);
    for (const std::string_view header : {"*** Update File:", "*** Add File:", "*** Delete File:"}) {
        // Both ends are trimmed, so "  *** Update File:  lib/one.rs  " gives "one.rs".
        if (starts_with(line, header)) return std::string(file_name(trim_white_space(line.substr(header.size()))));
    }
    return std::nullopt;
}

// The first matching group decides: exact names come first, then the "mcp__" prefix, and the last
// line catches any other name. A new tool's entry must stand above those two to have an effect.
std::string tool_title(std::string_view name, const ToolInput& input) {
    if (is_shell_tool(name)) {
        if (auto command = shell_command_text(input)) return fmt::format("Running {}", clip_text(first_line(*command), 60));
        return "Running a command";
    }
    if (is_one_of(name, {"Edit", "Write", "MultiEdit", "NotebookEdit", "write_file", "replace"})) {
        if (auto file = tool_file_path(input)) return fmt::format("Editing {}", clip_text(*file, 60));
        return "Editing files";
    }
    if (is_one_of(name, {"Read", "read_file"})) {
        if (auto file = tool_file_path(input)) return fmt::format("Reading {}", clip_text(*file, 60));
        return "Reading files";
    }
    if (name == "read_many_files") return "Reading files";
    if (name == "apply_patch") return patch_title(input);
    if (is_one_of(name, {"Grep", "Glob", "glob", "LS", "grep_search", "search_file_content", "list_directory"})) {
        return "Searching the code";
    }
    if (is_one_of(name, {"WebFetch", "WebSearch", "web_fetch", "web_search", "google_web_search"})) {
        return "Searching the web";
    }
    if (is_one_of(name, {"Task", "Agent", "spawn_agent"})) return "Running a subagent";
    if (is_one_of(name, {"TodoWrite", "update_plan", "write_todos"})) return "Planning";
    if (starts_with(name, "mcp__")) return fmt::format("Using {}", clip_text(mcp_server_part(name), 40));
    return fmt::format("Using {}", clip_text(name, 40));
}

std::string ask_title(const HookInput& input) {
    const std::string_view tool = input.tool_name ? std::string_view(*input.tool_name) : std::string_view("a tool");
    // Shell commands are worded here and not through tool_title, which would cut them to 60; a
    // question shows up to 150.
    if (is_shell_tool(tool)) {
        if (auto command = shell_command_text(input.tool_input)) {
            return fmt::format("Run {}", clip_text(first_line(*command), 150));
        }
        return "Run a command";
    }
    std::string title = tool_title(tool, input.tool_input);
    title = replace_first(std::move(title), "Editing", "Edit");
    title = replace_first(std::move(title), "Reading", "Read");
    title = replace_first(std::move(title), "Running", "Run");
    title = replace_first(std::move(title), "Using", "Use");
    title = replace_first(std::move(title), "Searching", "Search");
    return title;
}

std::optional<std::string> elapsed_suffix(std::optional<std::uint64_t> start_ms, std::uint64_t now_ms) {
    if (!start_ms) return std::nullopt;
    // A start later than now counts as zero; the unsigned subtraction would otherwise wrap to a
    // huge time.
    const std::uint64_t d = now_ms > *start_ms ? now_ms - *start_ms : 0;
    const std::uint64_t s = d / 1000;
    std::string text;
    if (d < 60000) {
        text = fmt::format("{}s", s);
    } else if (d < 3600000) {
        // 185000 ms gives 3 whole minutes and 185 % 60 = 5 seconds, hence "3m 05s". Fractions are
        // cut, not rounded.
        text = fmt::format("{}m {:02}s", d / 60000, s % 60);
    } else {
        // 4020000 ms is 4020 s: one hour, then 420 / 60 = 7 minutes, hence "1h 07m". Hours are
        // never turned into days.
        text = fmt::format("{}h {:02}m", d / 3600000, (s % 3600) / 60);
    }
    return " in " + text;
}

std::optional<std::string> message_suffix(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return fmt::format(" \xC2\xB7 {}", clip_text(text, 80));
}

} // namespace pivra

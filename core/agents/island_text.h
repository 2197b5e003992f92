#pragma once
// The one-line texts of agent events on the island: card ids, folder and file
// names, tool titles ("Running npm test", "Editing main.rs"), questions
// ("Run npm test"), and the suffixes of a finished turn. Pure functions;
// limits count characters (code points), never bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/agents/agent.h"
#include "core/agents/hook_input.h"

namespace pivra {

using ToolInput = std::optional<nlohmann::ordered_json>;

// White space runs squeezed to one space and trimmed, control characters
// (below U+0020, U+007F, U+0080 to U+009F) dropped, then cut to `limit`
// characters with "…" as the last one when it was longer.
std::string clip_text(std::string_view text, std::size_t limit);

// "agent.{}.{}": the agent's name and the first 12 ASCII letters and digits of
// the session id ("session" when it has none).
std::string session_activity_id(Agent agent, std::string_view session_id);
// "{}.ask" on the session card's id.
std::string ask_card_id(Agent agent, std::string_view session_id);

// The last component of a folder path (trailing separators ignored) cut to
// 60, or the agent's long name when there is none.
std::string short_path(Agent agent, std::string_view folder);
// The text after the last '/' or '\' ("src/" gives the empty text).
std::string_view file_name(std::string_view path);
// The file name of "file_path", "notebook_path" or "path", whichever is first
// a string; none when the input is not an object or none is.
std::optional<std::string> tool_file_path(const ToolInput& input);
// A string value of the input object.
std::optional<std::string_view> json_text_field(const ToolInput& input, std::string_view key);

// The first line that is not blank, trimmed; the whole text when every line is blank.
std::string first_line(std::string_view text);
// The same, but none when the text is absent or every line is blank.
std::optional<std::string> first_line_opt(const std::optional<std::string>& text);

bool is_shell_tool(std::string_view tool_name);
// The input's "command": a string as is; of an array the string items joined
// by spaces, or the third alone for a shell's "-c"-style three items.
std::optional<std::string> shell_command_text(const ToolInput& input);
// The file named by a "*** Update File:", "*** Add File:" or "*** Delete File:" line.
std::optional<std::string> apply_patch_files(std::string_view line);

// What the agent is doing with a tool: "Running cd app", "Searching the web".
std::string tool_title(std::string_view tool_name, const ToolInput& input);
// The same worded as a question: "Run cd app", "Edit main.rs", "Use a tool".
std::string ask_title(const HookInput& input);

// " in 42s", " in 3m 05s", " in 1h 07m": the time since `start`; none without a start.
std::optional<std::string> elapsed_suffix(std::optional<std::uint64_t> start_ms, std::uint64_t now_ms);
// " · {}" with the text cut to 80; none for the empty text.
std::optional<std::string> message_suffix(std::string_view text);

} // namespace pivra

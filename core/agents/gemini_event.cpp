/*
 * Turns the JSON that Gemini CLI sends to a hook into the HookInput record used for the other
 * agents. read_gemini_input parses the text and checks it against a field table, giving nothing if
 * either step fails. map_gemini_input then moves the values across, renames the event and puts MCP
 * tools into the "mcp__server__tool" form. For a permission notification, apply_approval_details
 * works out the tool from the details.
 */
#include "core/agents/gemini_event.h"

#include <fmt/format.h>

#include "core/agents/hook_record.h"
#include "core/json/json_parser.h"

namespace pivra {
namespace {

// read_gemini_input picks the results by position, so the order here and the indices there must
// change together. The first three fields are required, the others may be absent.
constexpr FieldSpec gemini_fields[] = {
    {"session_id", FieldKind::text},
    {"cwd", FieldKind::text},
    {"hook_event_name", FieldKind::text},
    {"tool_name", FieldKind::optional_text},
    {"tool_input", FieldKind::optional_value},
    {"mcp_context", FieldKind::optional_value},
    {"notification_type", FieldKind::optional_text},
    {"message", FieldKind::optional_text},
    {"details", FieldKind::optional_value},
    {"prompt_response", FieldKind::optional_text},
};

std::string mcp_tool_name(std::string_view server, std::string_view tool) {
    // Server "files" and tool "read" give "mcp__files__read".
    return fmt::format("mcp__{}__{}", server, tool);
}

nlohmann::ordered_json single_key_object(std::string_view key, std::string text) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object[std::string(key)] = std::move(text);
    return object;
}

// The tool a permission notification asks about, from its details.
void apply_approval_details(HookInput& out, const nlohmann::ordered_json& details) {
    static constexpr std::string_view command_keys[] = {"command", "rootCommand"};
    static constexpr std::string_view file_keys[] = {"filePath", "fileName", "file_path"};
    static constexpr std::string_view server_keys[] = {"serverName", "server_name"};
    static constexpr std::string_view server_tool_keys[] = {"toolName", "tool_name"};
    static constexpr std::string_view tool_keys[] = {"toolDisplayName", "toolName", "tool_name"};

    // The branches run from the most telling detail to the least, and the first that matches wins.
    // Details that match none leave the tool name and input taken from the payload itself.
    if (auto command = first_text_field(details, command_keys)) {
        out.tool_name = "run_shell_command";
        out.tool_input = single_key_object("command", std::move(*command));
    } else if (auto file = first_text_field(details, file_keys)) {
        out.tool_name = "write_file";
        out.tool_input = single_key_object("file_path", std::move(*file));
    } else if (auto server = first_text_field(details, server_keys)) {
        // Tested ahead of the plain tool names because toolName appears in both lists: with a
        // server it must become part of an MCP name. A server without a tool gives, for example,
        // "mcp__files__tool".
        const auto tool = first_text_field(details, server_tool_keys);
        out.tool_name = mcp_tool_name(*server, tool ? *tool : std::string("tool"));
        // These details hold no input in a known form, so one copied from the payload is dropped.
        out.tool_input.reset();
    } else if (auto tool = first_text_field(details, tool_keys)) {
        out.tool_name = std::move(*tool);
        out.tool_input.reset();
    }
}

} // namespace

std::optional<GeminiInput> read_gemini_input(std::string_view payload) {
    auto document = parse_json(payload);
    if (!document) return std::nullopt;
    auto fields = read_payload_record(*document, gemini_fields, RepeatedKeys::refuse);
    if (!fields) return std::nullopt;
    auto& f = *fields;
    GeminiInput input;
    // The three required texts are dereferenced without a test, which relies on
    // read_payload_record giving no record when one is absent.
    input.session_id = std::move(*f[0].text);
    input.cwd = std::move(*f[1].text);
    input.hook_event_name = std::move(*f[2].text);
    input.tool_name = std::move(f[3].text);
    input.tool_input = std::move(f[4].value);
    input.mcp_context = std::move(f[5].value);
    input.notification_type = std::move(f[6].text);
    input.message = std::move(f[7].text);
    input.details = std::move(f[8].value);
    input.prompt_response = std::move(f[9].text);
    return input;
}

HookInput map_gemini_input(GeminiInput input) {
    HookInput out;
    out.session_id = std::move(input.session_id);
    out.cwd = std::move(input.cwd);
    out.tool_name = std::move(input.tool_name);
    out.tool_input = std::move(input.tool_input);

    static constexpr std::string_view context_server_keys[] = {"server_name", "serverName"};
    // Looks at out.tool_name, since input.tool_name has already been moved from. Without a server
    // name in the context the tool keeps its plain name.
    if (input.mcp_context && out.tool_name) {
        if (auto server = first_text_field(*input.mcp_context, context_server_keys)) {
            out.tool_name = mcp_tool_name(*server, *out.tool_name);
        }
    }

    // A reference into input, so hook_event_name must not be moved away before the chain below is
    // done.
    const std::string& event = input.hook_event_name;
    if (event == "BeforeTool") {
        out.hook_event_name = "PreToolUse";
    } else if (event == "AfterTool") {
        out.hook_event_name = "PostToolUse";
    } else if (event == "BeforeAgent") {
        out.hook_event_name = "UserPromptSubmit";
    } else if (event == "AfterAgent") {
        out.hook_event_name = "Stop";
        out.last_assistant_message = std::move(input.prompt_response);
    } else if (event == "SessionEnd") {
        out.hook_event_name = "SessionEnd";
    } else if (event == "Notification" && input.notification_type == "ToolPermission") {
        // Notifications of another type match no branch and leave with an empty event name.
        out.hook_event_name = "ApprovalPending";
        out.message = std::move(input.message);
        if (input.details) apply_approval_details(out, *input.details);
    }
    return out;
}

} // namespace pivra

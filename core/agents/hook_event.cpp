/*
 * Turns a raw payload into a HookInput by choosing a reader for the agent. Claude Code and Codex
 * CLI payloads are parsed to a JSON value and then read against a field table, while Gemini CLI
 * has its own record that is mapped afterwards. A failure at any step ends in nullopt, with no
 * reason given.
 */
#include "core/agents/hook_event.h"

#include "core/agents/gemini_event.h"
#include "core/agents/hook_record.h"
#include "core/json/json_parser.h"

namespace pivra {
namespace {

// The order matters twice: read_hook_input picks fields by index, and a payload that is an array
// is matched by position. A change here needs the same change there.
constexpr FieldSpec hook_input_fields[] = {
    {"session_id", FieldKind::text},
    {"cwd", FieldKind::text},
    {"hook_event_name", FieldKind::text},
    {"tool_name", FieldKind::optional_text},
    {"tool_input", FieldKind::optional_value},
    {"notification_type", FieldKind::optional_text},
    {"message", FieldKind::optional_text},
    {"last_assistant_message", FieldKind::optional_text},
    {"error", FieldKind::optional_text},
    {"agent_id", FieldKind::optional_text},
};

constexpr FieldSpec notify_fields[] = {
    {"type", FieldKind::text},
    {"thread-id", FieldKind::text},
    {"cwd", FieldKind::text},
    {"last-assistant-message", FieldKind::optional_text},
};

// Fields of kind text are dereferenced unchecked, since a record that was read holds a string for
// them, empty when the key was missing. Optional ones are moved over as they are.
std::optional<HookInput> read_hook_input(const JsonValue& value, RepeatedKeys repeated) {
    auto fields = read_payload_record(value, hook_input_fields, repeated);
    if (!fields) return std::nullopt;
    auto& f = *fields;
    HookInput input;
    input.session_id = std::move(*f[0].text);
    input.cwd = std::move(*f[1].text);
    input.hook_event_name = std::move(*f[2].text);
    input.tool_name = std::move(f[3].text);
    input.tool_input = std::move(f[4].value);
    input.notification_type = std::move(f[5].text);
    input.message = std::move(f[6].text);
    input.last_assistant_message = std::move(f[7].text);
    input.error = std::move(f[8].text);
    input.agent_id = std::move(f[9].text);
    return input;
}

std::optional<HookInput> read_codex_notify(const JsonValue& value) {
    auto fields = read_payload_record(value, notify_fields, RepeatedKeys::last_wins);
    if (!fields) return std::nullopt;
    auto& f = *fields;
    // Other notify types are well formed but give no event.
    if (*f[0].text != "agent-turn-complete") return std::nullopt;
    HookInput input;
    input.session_id = std::move(*f[1].text);
    input.cwd = std::move(*f[2].text);
    input.hook_event_name = "Stop";
    input.last_assistant_message = std::move(f[3].text);
    return input;
}

std::optional<HookInput> parse_claude_event(std::string_view payload) {
    auto document = parse_json(payload);
    if (!document) return std::nullopt;
    return read_hook_input(*document, RepeatedKeys::refuse);
}

std::optional<HookInput> parse_codex_event(std::string_view payload) {
    auto document = parse_json(strip_byte_order_marks(payload));
    if (!document) return std::nullopt;
    const JsonValue& value = *document;
    // Only the presence of "type" is tested, not its kind, so {"type":5} takes the notify route
    // and fails there.
    if (value.kind == JsonKind::object && value.find("type") != nullptr && value.find("hook_event_name") == nullptr) {
        return read_codex_notify(value);
    }
    return read_hook_input(value, RepeatedKeys::last_wins);
}

std::optional<HookInput> parse_gemini_event(std::string_view payload) {
    auto input = read_gemini_input(strip_byte_order_marks(payload));
    if (!input) return std::nullopt;
    return map_gemini_input(std::move(*input));
}

} // namespace

std::optional<HookInput> parse_agent_event(Agent agent, std::string_view payload) {
    switch (agent) {
    case Agent::claude: return parse_claude_event(payload);
    case Agent::codex: return parse_codex_event(payload);
    case Agent::gemini: return parse_gemini_event(payload);
    }
    // Reached only when the value is none of the three enumerators.
    return std::nullopt;
}

} // namespace pivra

#pragma once
// Gemini CLI's hook payload and its mapping onto HookInput: event names
// ("BeforeTool" -> "PreToolUse", ...), MCP tool names, and the tool of a
// tool-permission notification ("ApprovalPending").

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/agents/hook_input.h"

namespace pivra {

struct GeminiInput {
    std::string session_id;
    std::string cwd;
    std::string hook_event_name;
    std::optional<std::string> tool_name;
    std::optional<nlohmann::ordered_json> tool_input;
    std::optional<nlohmann::ordered_json> mcp_context;
    std::optional<std::string> notification_type;
    std::optional<std::string> message;
    std::optional<nlohmann::ordered_json> details;
    std::optional<std::string> prompt_response;

    bool operator==(const GeminiInput&) const = default;
};

// The payload text (byte-order marks already removed) read strictly, or none.
std::optional<GeminiInput> read_gemini_input(std::string_view payload);

// Always gives a record; an event that Gemini CLI names differently from the
// table gets the empty event name, which no plan acts on.
HookInput map_gemini_input(GeminiInput input);

} // namespace pivra

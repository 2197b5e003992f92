#pragma once
// One coding-agent event in the single shape the hook command works with:
// Claude Code's field names and event names ("UserPromptSubmit",
// "PreToolUse", "PermissionRequest", ...), whichever agent sent it.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pivra {

struct HookInput {
    std::string session_id;       // names the session's cards
    std::string cwd;              // gives the card title
    std::string hook_event_name;  // chooses what the command does
    std::optional<std::string> tool_name;
    std::optional<nlohmann::ordered_json> tool_input;  // never null; objects keep their key order
    std::optional<std::string> notification_type;
    std::optional<std::string> message;
    std::optional<std::string> last_assistant_message;
    std::optional<std::string> error;
    std::optional<std::string> agent_id;  // set for a subagent's events, which are left alone

    bool operator==(const HookInput&) const = default;
};

// The first of `keys` whose value in `object` is a JSON string decides: a
// blank string (empty or only white space) gives none without trying the
// later keys; otherwise the string as stored. Values of other types are
// passed over; a value that is not an object gives none.
std::optional<std::string> first_text_field(const nlohmann::ordered_json& object,
                                            std::span<const std::string_view> keys);

} // namespace pivra

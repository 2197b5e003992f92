#pragma once
// The island records of one agent event: the session card (working form
// while the agent thinks or runs a tool, status form when the turn ends,
// fails or waits), the ask card (a permission question with Allow and Deny,
// or an approval that is answered in the terminal), and the decision line
// printed when a permission card is answered.

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/activity/activity.h"
#include "core/agents/agent.h"
#include "core/agents/hook_input.h"

namespace pivra {

// id, source, title (the folder) and icon, priority normal.
ActivityInput agent_activity_base(Agent agent, const HookInput& input);
// "{display name} · {detail}", progress template, active, running since `start_ms`, 21600 s.
ActivityInput working_activity(Agent agent, const HookInput& input, std::string_view detail, std::uint64_t start_ms);
// Status template with the text cut to 200, the given state and ttl.
ActivityInput session_activity(Agent agent, const HookInput& input, std::string_view text, ActivityState state,
                               double ttl_seconds);
// The ask card without buttons: "{folder}: {display name} asks", alert, warning, high, 600 s.
ActivityInput ask_card_base(Agent agent, const HookInput& input, std::string subtitle);
// The question with Allow and Deny, both dismissing the card.
ActivityInput permission_card(Agent agent, const HookInput& input);
// The question without buttons: "{} · Answer in the terminal".
ActivityInput approval_card(Agent agent, const HookInput& input);

// {"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":{...}}}
// for the action ids "allow" and "deny" (exact case); none for any other id.
std::optional<nlohmann::ordered_json> permission_decision_json(std::string_view action_id);

} // namespace pivra

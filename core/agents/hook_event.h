#pragma once
// Turning one raw hook payload of a known agent into a HookInput, or into no
// event at all. Pure: no input or output, no state, no error messages;
// whatever cannot be read is simply no event.
//
// - Claude Code: the payload is read strictly as a HookInput (a repeated
//   field key or a leading byte-order mark gives no event).
// - Codex CLI: leading byte-order marks are dropped and the payload is parsed
//   into a JSON value first (a repeated key: the later one counts); an object
//   with "type" but without "hook_event_name" is a notify payload, of which
//   only "agent-turn-complete" is an event ("Stop").
// - Gemini CLI: leading byte-order marks are dropped, then its own record is
//   read strictly and mapped (gemini_event.h).

#include <optional>
#include <string_view>

#include "core/agents/agent.h"
#include "core/agents/hook_input.h"

namespace pivra {

std::optional<HookInput> parse_agent_event(Agent agent, std::string_view payload);

} // namespace pivra

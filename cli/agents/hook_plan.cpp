/*
 * Turns one agent hook event into the steps to run against the island, without running them.
 * `plan_hook_steps` picks a branch by the exact event name, and most branches first delete the
 * session's pending question and then post the new session card. `turn_start_of` reads the turn's
 * start from the current session card, which is how elapsed time carries over from one event to
 * the next.
 */
#include "cli/agents/hook_plan.h"

#include <fmt/format.h>

#include "core/agents/island_cards.h"
#include "core/agents/island_text.h"

namespace pivra::cli {

std::vector<HookStep> plan_hook_steps(Agent agent, const HookInput& input, std::optional<std::uint64_t> turn_start,
                                      std::uint64_t now_ms, std::uint64_t run_started_ms) {
  const std::string& event = input.hook_event_name;
  const DeleteStep delete_ask{ask_card_id(agent, input.session_id), run_started_ms};

  // A prompt opens a new turn, so `turn_start` is ignored and the clock restarts at `now_ms`.
  if (event == "UserPromptSubmit") {
    return {delete_ask, PostStep{working_activity(agent, input, "Thinking\xE2\x80\xA6", now_ms)}};
  }
  // A tool call continues the turn: with a start of 111 and a present of 5000, the card keeps 111.
  // `now_ms` serves only when no turn is known.
  if (event == "PreToolUse") {
    const std::string tool = input.tool_name.value_or("a tool");
    return {delete_ask,
            PostStep{working_activity(agent, input, tool_title(tool, input.tool_input), turn_start.value_or(now_ms))}};
  }
  if (event == "PostToolUse" || event == "PostToolUseFailure") return {delete_ask};
  if (event == "Notification") {
    // Other notifications, or one without a type, return no steps, so a pending question stays up.
    if (input.notification_type != "idle_prompt") return {};
    const std::string text = fmt::format("{} \xC2\xB7 Waiting for your reply", agent_display_name(agent));
    return {delete_ask, PostStep{session_activity(agent, input, text, ActivityState::warning, 21600)}};
  }
  // Each missing part simply drops out: 65 seconds and a message give "Done in 1m 05s · All tests
  // pass.", neither gives "Done".
  if (event == "Stop") {
    const auto elapsed = elapsed_suffix(turn_start, now_ms);
    const auto line = first_line_opt(input.last_assistant_message);
    const auto message = line ? message_suffix(*line) : std::nullopt;
    const std::string text = fmt::format("Done{}{}", elapsed.value_or(""), message.value_or(""));
    return {delete_ask, PostStep{session_activity(agent, input, text, ActivityState::success, 600)}};
  }
  if (event == "StopFailure") {
    // The message wins over the error; presence decides, not content.
    const std::string reason = input.last_assistant_message ? *input.last_assistant_message
                               : input.error               ? *input.error
                                                           : std::string("an error");
    const std::string text = fmt::format("Stopped: {}", reason);
    return {delete_ask, PostStep{session_activity(agent, input, text, ActivityState::error, 1800)}};
  }
  // The session card goes whatever its age, hence no time limit on the second delete.
  if (event == "SessionEnd") return {delete_ask, DeleteStep{session_activity_id(agent, input.session_id), std::nullopt}};
  if (event == "ApprovalPending") return {PostStep{approval_card(agent, input)}};
  if (event == "PermissionRequest") return {AskStep{permission_card(agent, input)}};
  return {};
}

std::optional<std::uint64_t> turn_start_of(const std::optional<Activity>& session_card) {
  if (!session_card || session_card->template_ != ActivityTemplate::progress) return std::nullopt;
  return session_card->started_at;
}

} // namespace pivra::cli

#include "cli/agents/ask_follower.h"

namespace pivra::cli {

std::optional<AskOutcome> AskFollower::feed(const CardEvent& event) {
  if (const auto* updated = std::get_if<CardUpdated>(&event)) {
    if (shown_ || updated->activity.updated_at > posted_.updated_at) return AskOutcome{AskEnd::replaced, {}};
    if (updated->activity == posted_) shown_ = true;
    return std::nullopt;
  }
  if (!shown_) return std::nullopt;
  if (const auto* pressed = std::get_if<CardPressed>(&event)) return AskOutcome{AskEnd::pressed, pressed->action_id};
  const auto& removed = std::get<CardRemoved>(event);
  // A press removes its card as dismissed after announcing the press.
  if (removed.reason == RemovalReason::dismissed) return std::nullopt;
  return AskOutcome{AskEnd::removed, {}};
}

} // namespace pivra::cli

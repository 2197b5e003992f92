#include "cli/agents/ask_follower.h"

namespace pivra::cli {

std::optional<AskOutcome> AskFollower::feed(const CardEvent& event) {
  if (const auto* updated = std::get_if<CardUpdated>(&event)) {
    if (shown_ || updated->activity.updated_at > posted_.updated_at) return AskOutcome{AskEnd::replaced, {}};
    if (updated->activity == posted_) shown_ = true;
    return std::nullopt;
  }
  if (!shown_) return std::nullopt;
  const auto outcome = card_outcome(event);
  if (!outcome) return std::nullopt;
  if (*outcome) return AskOutcome{AskEnd::pressed, **outcome};
  return AskOutcome{AskEnd::removed, {}};
}

} // namespace pivra::cli

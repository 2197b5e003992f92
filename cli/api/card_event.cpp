/*
 * Narrows a stream announcement to one about a single card, then turns that into the answer a
 * waiter receives; both steps give an empty optional when there is nothing to pass on.
 */
#include "cli/api/card_event.h"

namespace pivra::cli {

std::optional<CardEvent> card_event_of(std::string_view card_id, ServerEvent event) {
  if (auto* updated = std::get_if<ActivityUpdated>(&event)) {
    if (updated->activity.id == card_id) return CardUpdated{std::move(updated->activity)};
  } else if (auto* invoked = std::get_if<ActionInvoked>(&event)) {
    if (invoked->activity_id == card_id) return CardPressed{std::move(invoked->action_id), invoked->revision};
  } else if (const auto* removed = std::get_if<ActivityRemoved>(&event)) {
    if (removed->id == card_id) return CardRemoved{removed->reason};
  }
  return std::nullopt;
}

std::optional<StreamOutcome> card_outcome(const CardEvent& event) {
  if (const auto* pressed = std::get_if<CardPressed>(&event)) return StreamOutcome{pressed->action_id};
  if (const auto* removed = std::get_if<CardRemoved>(&event)) {
    // Two layers of optional: the outer one says the wait is over, the empty inner one that no
    // button was pressed. A plain nullopt here would read as undecided.
    if (removed->reason != RemovalReason::dismissed) return std::make_optional<StreamOutcome>(std::nullopt);
  }
  return std::nullopt;
}

} // namespace pivra::cli

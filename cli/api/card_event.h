#pragma once
// The announcements of the event stream about one card, and the plain rule
// that ends a wait for a press on it.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "cli/api/outcome_channel.h"
#include "core/activity/activity.h"

namespace pivra::cli {

// Announcements about the watched card, in stream order.
struct CardUpdated {
  Activity activity;
};
struct CardPressed {
  std::string action_id;
  std::optional<std::uint64_t> revision;  // the card's revision the press was made on
};
struct CardRemoved {
  RemovalReason reason = RemovalReason::deleted;
};
using CardEvent = std::variant<CardUpdated, CardPressed, CardRemoved>;

// The announcement as one about `card_id`, or nothing when it concerns
// another card. Ids compare byte for byte.
std::optional<CardEvent> card_event_of(std::string_view card_id, ServerEvent event);

// A press on one of the card's buttons answers with the button's id; its
// removal for a reason other than dismissed ends the wait without an answer
// (a press removes its card as dismissed after announcing the press, and a
// card closed on the island leaves the question open). Updates decide nothing.
std::optional<StreamOutcome> card_outcome(const CardEvent& event);

} // namespace pivra::cli

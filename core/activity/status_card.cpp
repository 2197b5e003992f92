/*
 * Builds the input for a status card by copying the id and icon out of their views and moving the
 * title and subtitle in; a missing subtitle or ttl stays missing in the result.
 */
#include "core/activity/status_card.h"

namespace pivra {

ActivityInput status_card(std::string_view id, std::string_view icon, std::string title,
                          std::optional<std::string> subtitle, ActivityState state,
                          std::optional<double> ttl_seconds) {
  ActivityInput card;
  card.id = std::string(id);
  card.source = std::string(id);
  card.title = std::move(title);
  card.subtitle = std::move(subtitle);
  card.icon = std::string(icon);
  card.template_ = ActivityTemplate::status;
  card.state = state;
  card.priority = ActivityPriority::high;
  card.ttl = ttl_seconds;
  return card;
}

} // namespace pivra

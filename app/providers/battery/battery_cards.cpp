/*
 * Builds the two cards as plain values from one reading; the caller decides when to show them.
 * Both carry the same source but different ids, so the alert can stand beside the power-source
 * card and be removed on its own.
 */
#include "app/providers/battery/battery_cards.h"

#include <fmt/format.h>

namespace pivra {

ActivityInput power_source_card(const BatteryStatus& status) {
  ActivityInput card;
  card.id = std::string(kBatteryCardId);
  card.source = std::string(kBatteryCardId);
  card.title = status.charging ? "Charging" : "On battery";
  card.subtitle = fmt::format("{}%", status.percent);
  card.icon = status.charging ? "builtin:battery-charging" : "builtin:battery";
  card.template_ = ActivityTemplate::level;
  card.state = status.charging ? ActivityState::success : ActivityState::info;
  card.priority = ActivityPriority::high;
  // A fraction of one: 57 % gives 0.57.
  card.progress = status.percent / 100.0;
  card.ttl = 3.0;
  return card;
}

ActivityInput low_battery_card(std::uint8_t percent) {
  ActivityInput card;
  card.id = std::string(kBatteryLowCardId);
  card.source = std::string(kBatteryCardId);
  card.title = "Battery low";
  card.subtitle = fmt::format("{}% left · plug in soon", percent);
  card.icon = "builtin:battery-warning";
  card.template_ = ActivityTemplate::alert;
  // Judged by the charge itself, not by the threshold that was crossed: a drop from 25 to 8 gives
  // an error card at once.
  card.state = percent <= 10 ? ActivityState::error : ActivityState::warning;
  card.priority = ActivityPriority::urgent;
  card.ttl = 20.0;
  return card;
}

} // namespace pivra

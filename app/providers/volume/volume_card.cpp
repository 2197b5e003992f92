/*
 * Decides which volume readings deserve a card and builds that card. VolumeTracker::pass compares
 * a reading with the one it kept before and, on a change, hands level and mute state to
 * volume_card, which derives title, percentage, icon and progress from them.
 */
#include "app/providers/volume/volume_card.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pivra {

std::string volume_percent(float level) {
  const float hundredths = level * 100.0f;
  const float rounded = std::round(hundredths);  // halves away from zero
  // The negated test also catches NaN, for which every comparison is false, besides zero and
  // negative levels.
  if (!(rounded > 0)) return "0%";
  return std::to_string(static_cast<std::uint32_t>(std::min(rounded, 4294967295.0f))) + "%";
}

std::string volume_icon(float level, bool muted) {
  if (muted || level <= 0.001f) return "builtin:volume-x";
  if (level < 0.34f) return "builtin:volume";
  if (level < 0.67f) return "builtin:volume-1";
  return "builtin:volume-2";
}

ActivityInput volume_card(float level, bool muted) {
  ActivityInput card;
  card.id = std::string(kVolumeId);
  card.source = std::string(kVolumeId);
  card.title = muted ? "Muted" : "Volume";
  card.subtitle = volume_percent(level);
  card.icon = volume_icon(level, muted);
  card.template_ = ActivityTemplate::level;
  card.priority = ActivityPriority::high;
  // Only the progress is limited to 1: a level of 1.5 fills the bar while the subtitle says
  // "150%".
  card.progress = muted ? 0.0 : std::clamp(static_cast<double>(level), 0.0, 1.0);
  card.ttl = 1.8;
  return card;
}

std::optional<ActivityInput> VolumeTracker::pass(const std::optional<EndpointVolume>& reading) {
  if (!reading) {
    reference_.reset();
    return std::nullopt;
  }
  if (!reference_ || reference_->device != reading->device) {
    reference_ = reading;
    return std::nullopt;
  }
  const bool changed =
      reading->muted != reference_->muted || std::fabs(reading->level - reference_->level) >= kVolumeStep;
  // The reference moves even when no card is shown, so small steps do not add up: 0.5, 0.504,
  // 0.508 stays silent.
  reference_ = reading;
  if (!changed) return std::nullopt;
  return volume_card(reading->level, reading->muted);
}

} // namespace pivra

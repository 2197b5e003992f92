#pragma once
// The level card "pivra.volume": shown for 1.8 s after every change of the
// default playback device's level or mute state, whoever made it.

#include <optional>
#include <string>
#include <string_view>

#include "app/providers/sound/sound_devices.h"
#include "core/activity/activity.h"

namespace pivra {

inline constexpr std::string_view kVolumeId = "pivra.volume";
// A smaller change of level is drift, not a change.
inline constexpr float kVolumeStep = 0.005f;

// "13%" for 0.125: the level times 100 rounded half away from zero.
std::string volume_percent(float level);
std::string volume_icon(float level, bool muted);
ActivityInput volume_card(float level, bool muted);

// The provider's reference reading and its rule: the first reading (after
// start, a switch-on, a read failure or a change of default device) is only
// taken as the reference; later readings show a card when the mute state
// changed or the level moved by at least kVolumeStep from the reference.
class VolumeTracker {
 public:
  // One pass with what the device reads now (none: it cannot be read). The
  // card to show, if any.
  std::optional<ActivityInput> pass(const std::optional<EndpointVolume>& reading);
  // The feature is off: nothing is compared until the next reading.
  void forget() { reference_.reset(); }

 private:
  std::optional<EndpointVolume> reference_;
};

} // namespace pivra

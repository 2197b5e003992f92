#pragma once
// The pages' mixer: one row per program with sound on the default playback
// device (its streams merged), with volume, mute and whether it sounds now,
// and the screen's brightness. Nothing is kept between calls.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/providers/mixer/audio_sessions.h"
#include "app/providers/sound/sound_devices.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kInvalidVolume = "invalid volume";
inline constexpr std::string_view kInvalidLevel = "invalid level";  // set_system_volume
inline constexpr std::string_view kAppHasNoSound = "That app has no sound on this device any more";

struct MixerApp {
  std::string id;
  std::string name;
  float volume = 0;
  bool muted = false;
  bool active = false;
  bool operator==(const MixerApp&) const = default;
};

struct MixerSnapshot {
  std::vector<MixerApp> apps;
  std::optional<std::uint8_t> brightness;
  bool operator==(const MixerSnapshot&) const = default;
};

// {"apps":[{"id":..,"name":..,"volume":..,"muted":..,"active":..}],"brightness":N|null}
std::string write_mixer_snapshot(const MixerSnapshot& snapshot);

// Active rows first; then names compared lower-cased; then ids.
bool compare_mixer_apps(const MixerApp& a, const MixerApp& b);

// What the mixer needs besides the sound system.
struct MixerContext {
  SoundDevices& sound;
  ProcessImage image;
  std::uint32_t own_pid = 0;
  std::function<std::string(std::string_view path)> display_name;  // a program's name from its path
  std::function<std::optional<std::uint8_t>()> brightness;         // none when it cannot be read
};

Result<MixerSnapshot> read_mixer_snapshot(const MixerContext& mixer);
// A volume above 0 also unmutes the program; 0 leaves its mute state.
Status set_app_volume(const MixerContext& mixer, std::string_view id, float volume);
Status set_app_muted(const MixerContext& mixer, std::string_view id, bool muted);

// The mixer of this process: the shared sound system, /proc, desktop
// entries and the backlight.
MixerContext system_mixer();

} // namespace pivra

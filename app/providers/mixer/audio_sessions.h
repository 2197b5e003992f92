#pragma once
// The mixer's view of the default playback device: one entry per playback
// stream, keyed by its program. A stream's program is the file of its
// process (/proc/<pid>/exe) when that is the program the stream names
// (a pid from another pid namespace names some other process here), else
// "pid:<n>"; system sounds are "system".

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/providers/sound/sound_devices.h"
#include "core/base/result.h"

namespace pivra {

struct AudioSessionEntry {
  std::string key;   // the mixer's id: "system", the lower-cased program path, or "pid:<n>"
  std::string path;  // the program path as found (for its name); empty for the others
  std::uint32_t pid = 0;
  std::uint32_t stream = 0;
  float volume = 0;
  bool muted = false;
  bool active = false;  // a paused (corked) stream is inactive
  std::optional<std::string> display_name;
  bool operator==(const AudioSessionEntry&) const = default;
};

// The program file of a process, or none (test seam over /proc).
using ProcessImage = std::function<std::optional<std::string>(std::uint32_t pid)>;

// In the sound server's order; "No playback device" without one.
Result<std::vector<AudioSessionEntry>> list_audio_sessions(SoundDevices& sound, const ProcessImage& image);

} // namespace pivra

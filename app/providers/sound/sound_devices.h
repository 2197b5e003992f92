#pragma once
// The sound system as the volume, microphone and mixer features see it: the
// default playback and capture devices with their level and mute state, who
// records, and the playback streams of the default device. On Linux this is
// the sound server (pulse_sound_devices.h); tests use a fake.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace pivra {

enum class SoundFlow { playback, capture };

// The default device of a flow: its level (the loudest channel, 1 being the
// device's normal full volume) and its mute state.
struct EndpointVolume {
  std::string device;  // which device is the default: a change is a new device
  float level = 0;
  bool muted = false;
  bool operator==(const EndpointVolume&) const = default;
};

enum class MicMute { muted, live, unknown };

// A program recording from a capture device (not from a playback device's
// monitor); the sound server's own streams and level meters are left out.
struct CaptureUser {
  std::uint32_t stream = 0;  // the sound server's id of the recording stream
  std::string program;       // its program file's name, else its application name
  bool operator==(const CaptureUser&) const = default;
};

// A playback stream on the default playback device.
struct PlaybackStream {
  std::uint32_t index = 0;
  std::uint32_t pid = 0;            // 0 when the stream does not tell
  std::string binary;               // the program's file name as the stream tells it, or ""
  std::optional<std::string> name;  // the application's name as the stream tells it
  float volume = 0;                 // the loudest channel, 1 being full volume
  bool muted = false;
  bool corked = false;       // paused: no sound now
  bool event_sound = false;  // a system sound (an event's short sound)
  bool operator==(const PlaybackStream&) const = default;
};

inline constexpr std::string_view kNoPlaybackDevice = "No playback device";

// Which kinds of change a listener hears (several may come together).
enum SoundChanges : unsigned {
  kPlaybackDeviceChanged = 1u << 0,  // the default playback device or its level
  kCaptureDeviceChanged = 1u << 1,   // the default capture device or its mute state
  kRecordingChanged = 1u << 2,       // recording streams came or went
  kPlaybackStreamsChanged = 1u << 3,
};

class SoundDevices {
 public:
  virtual ~SoundDevices() = default;

  // None when there is no default device of that flow or no sound server.
  virtual std::optional<EndpointVolume> read_endpoint(SoundFlow flow) = 0;
  // The default device's level (clamped to 0..1) or mute state.
  virtual Status set_endpoint_volume(SoundFlow flow, float level) = 0;
  virtual Status set_endpoint_muted(SoundFlow flow, bool muted) = 0;

  // None when the sound server cannot be asked.
  virtual std::optional<std::vector<CaptureUser>> capture_users() = 0;

  // The streams of the default playback device in the server's order; the
  // error "No playback device" without one (or without a server).
  virtual Result<std::vector<PlaybackStream>> playback_streams() = 0;
  virtual Status set_stream_volume(std::uint32_t index, float volume) = 0;
  virtual Status set_stream_muted(std::uint32_t index, bool muted) = 0;

  // `heard` runs on the sound system's own thread and must only note the
  // change (wake a thread). Returns an id for unlisten.
  virtual std::uint64_t listen(std::function<void(unsigned changes)> heard) = 0;
  virtual void unlisten(std::uint64_t id) = 0;
};

// Muted, live, or unknown without a capture device.
MicMute read_mic_muted(SoundDevices& sound);

} // namespace pivra

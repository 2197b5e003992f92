#pragma once
// The sound system on Linux: the sound server (PulseAudio, or PipeWire's
// PulseAudio service) through the shared connection. Every query asks the
// server afresh, within the connection's time limit; without a server there
// are no devices and no streams.

#include "app/platform/pulse_connection.h"
#include "app/providers/sound/sound_devices.h"

namespace pivra {

class PulseSoundDevices final : public SoundDevices {
 public:
  explicit PulseSoundDevices(PulseConnection& connection) : connection_(connection) {}

  std::optional<EndpointVolume> read_endpoint(SoundFlow flow) override;
  Status set_endpoint_volume(SoundFlow flow, float level) override;
  Status set_endpoint_muted(SoundFlow flow, bool muted) override;
  std::optional<std::vector<CaptureUser>> capture_users() override;
  Result<std::vector<PlaybackStream>> playback_streams() override;
  Status set_stream_volume(std::uint32_t index, float volume) override;
  Status set_stream_muted(std::uint32_t index, bool muted) override;
  std::uint64_t listen(std::function<void(unsigned changes)> heard) override;
  void unlisten(std::uint64_t id) override;

 private:
  PulseConnection& connection_;
};

// The process's sound system, over the shared connection.
SoundDevices& shared_sound_devices();

} // namespace pivra

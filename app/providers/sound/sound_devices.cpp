/*
 * Derives the microphone's state from a single reading of the default capture device, checking for
 * its absence first.
 */
#include "app/providers/sound/sound_devices.h"

namespace pivra {

MicMute read_mic_muted(SoundDevices& sound) {
  std::optional<EndpointVolume> capture = sound.read_endpoint(SoundFlow::capture);
  if (!capture) return MicMute::unknown;
  return capture->muted ? MicMute::muted : MicMute::live;
}

} // namespace pivra

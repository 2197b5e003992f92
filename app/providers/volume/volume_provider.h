#pragma once
// The thread "pivra-volume": a level card whenever the default playback
// device's level or mute state changes. It reads the device when the sound
// server reports a change of its devices (or the connection) and when the
// settings change; otherwise it only waits.

#include "app/providers/provider_context.h"
#include "app/providers/sound/sound_devices.h"
#include "app/providers/volume/volume_card.h"

namespace pivra {

// One pass: the feature switch from a fresh settings copy, then a reading.
void run_volume_pass(const ProviderContext& context, SoundDevices& sound, VolumeTracker& tracker);

// The thread body; runs until the process ends.
void run_volume_provider(ProviderContext context);

} // namespace pivra

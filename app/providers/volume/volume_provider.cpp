/*
 * Runs the volume thread: each round reads the playback device, lets the tracker decide and stores
 * the card it gives, then waits to be woken.
 */
#include "app/providers/volume/volume_provider.h"

#include "app/providers/provider_activity.h"
#include "app/providers/provider_wait.h"
#include "app/providers/sound/pulse_sound_devices.h"

namespace pivra {

void run_volume_pass(const ProviderContext& context, SoundDevices& sound, VolumeTracker& tracker) {
  if (!snapshot_settings(context.settings).features.volume) {
    // Dropping the reference keeps a level changed while the feature was off from showing as a
    // change later.
    tracker.forget();
    return;
  }
  if (std::optional<ActivityInput> card = tracker.pass(sound.read_endpoint(SoundFlow::playback))) {
    upsert_provider_activity(*context.activities, *card);
  }
}

void run_volume_provider(ProviderContext context) {
  SoundDevices& sound = shared_sound_devices();
  ProviderWait waits(context);
  std::weak_ptr<ProviderWake> wake = waits.wake();
  // The listener holds the wake object weakly: it does not keep it alive, and a report that comes
  // after its end does nothing.
  sound.listen([wake](unsigned changes) {
    if (!(changes & kPlaybackDeviceChanged)) return;
    if (auto held = wake.lock()) held->notify(kWokenBySource);
  });
  VolumeTracker tracker;
  for (;;) {
    run_volume_pass(context, sound, tracker);
    waits.wait(nullptr, std::nullopt);
  }
}

} // namespace pivra

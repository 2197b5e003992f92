#pragma once
// The thread "pivra-microphone": the card "pivra.microphone" tells which
// programs record from a microphone now and whether the default capture
// device is muted, with a button that flips the mute state. Recording
// streams are read when the sound server reports a change of them or of the
// capture devices, after a press and when the settings change; while the
// card shows, the store is checked every 1.5 s so that a dismissed card
// comes back while the microphone is in use.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/providers/device_users.h"
#include "app/providers/provider_context.h"
#include "app/providers/provider_wait.h"
#include "app/providers/sound/sound_devices.h"
#include "app/store/activity_store.h"

namespace pivra {

inline constexpr std::string_view kMicrophoneId = "pivra.microphone";
inline constexpr std::string_view kToggleMicFailed = "[pivra] could not toggle microphone: {}";

ActivityInput microphone_card(const std::vector<DeviceUser>& users, bool muted);

class MicrophoneCardKeeper {
 public:
  MicrophoneCardKeeper(ActivityStore& store, SoundDevices& sound) : sound_(sound), card_(store, kMicrophoneId) {}

  // A press of the card's button: flips the default capture device's mute
  // state (a failure is logged). True when it was the card's button.
  bool press(const ActionInvoked& press);
  // Reads who records now and writes or removes the card; `acted` after a
  // press, which always rewrites the card.
  void scan(bool feature_on, std::uint64_t now, bool acted);
  // A card on show that the store no longer holds is written again.
  void check_store() { card_.check_store(); }

  bool card_shown() const { return card_.shown(); }

 private:
  SoundDevices& sound_;
  FirstSeen first_seen_;
  DeviceCard card_;
};

// The provider's loop over any sound system: returns when the store's
// broadcast closes.
void run_microphone_loop(const ProviderContext& context, SoundDevices& sound, ProviderWait& waits);

void run_microphone_provider(ProviderContext context);

} // namespace pivra

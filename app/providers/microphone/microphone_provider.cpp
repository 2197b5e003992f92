/*
 * Keeps one card in the store telling which programs record and whether the capture device is
 * muted. The loop first carries out waiting button presses, then either scans the sound server or,
 * when woken for another reason, only checks that the store still holds the card. A scan turns the
 * recording streams into named users and removes the card when there are none. Everything runs on
 * the loop's thread except the sound listener, which just wakes it.
 */
#include "app/providers/microphone/microphone_provider.h"

#include <cstdio>

#include <fmt/format.h>

#include "app/providers/action_presses.h"
#include "app/providers/provider_activity.h"
#include "app/providers/sound/pulse_sound_devices.h"
#include "core/base/clock.h"

namespace pivra {

ActivityInput microphone_card(const std::vector<DeviceUser>& users, bool muted) {
  std::vector<std::string> names;
  for (const DeviceUser& user : users) names.push_back(user.name);
  ActivityInput card;
  card.id = std::string(kMicrophoneId);
  card.source = std::string(kMicrophoneId);
  card.title = muted ? "Microphone muted" : "Microphone on";
  card.subtitle = device_user_names(names);
  card.icon = muted ? "builtin:mic-off" : "builtin:mic";
  card.template_ = ActivityTemplate::status;
  card.state = muted ? ActivityState::warning : ActivityState::error;
  card.priority = ActivityPriority::normal;
  card.started_at = earliest_since(users);
  card.actions = std::vector<Action>{make_action("toggle_mute", muted ? "Unmute" : "Mute", false)};
  return card;
}

bool MicrophoneCardKeeper::press(const ActionInvoked& press) {
  if (press.action_id != "toggle_mute") return false;
  // The state is read at the press, not taken from the card. One that cannot be read counts as not
  // muted, so the press then mutes.
  const bool muted = read_mic_muted(sound_) == MicMute::muted;
  Status flipped = sound_.set_endpoint_muted(SoundFlow::capture, !muted);
  if (!flipped) {
    fmt::print(stderr, "{}\n", fmt::format(fmt::runtime(kToggleMicFailed), flipped.error().message));
    std::fflush(stderr);
  }
  // True even when the flip failed, so the loop scans and the card shows the real state.
  return true;
}

void MicrophoneCardKeeper::scan(bool feature_on, std::uint64_t now, bool acted) {
  if (!feature_on) {
    // Forgets when each user was first seen, so times start anew once the feature is on again.
    first_seen_.restart();
    card_.remove();
    return;
  }
  // A server that cannot be asked has nobody recording.
  std::vector<DeviceUse> uses;
  for (const CaptureUser& user : sound_.capture_users().value_or(std::vector<CaptureUser>{})) {
    uses.push_back({user.stream, user.program});
  }
  const std::vector<DeviceUser> users = device_users(uses, first_seen_, now);
  if (users.empty()) {
    card_.remove();
    return;
  }
  const bool muted = read_mic_muted(sound_) == MicMute::muted;
  std::string shows = muted ? "muted" : "live";
  // Sums up what the card displays, such as "live\nrecorder"; start times are not part of it.
  for (const DeviceUser& user : users) shows += "\n" + user.name;
  card_.show(std::move(shows), microphone_card(users, muted), acted);
}

void run_microphone_loop(const ProviderContext& context, SoundDevices& sound, ProviderWait& waits) {
  using std::chrono::steady_clock;
  BroadcastReceiver<ServerEvent> presses = context.activities->subscribe();
  // Held weakly, so a late callback neither keeps the wake object alive nor uses it after its end.
  std::weak_ptr<ProviderWake> wake = waits.wake();
  const std::uint64_t listening = sound.listen([wake](unsigned changes) {
    if (!(changes & (kCaptureDeviceChanged | kRecordingChanged))) return;
    if (auto held = wake.lock()) held->notify(kWokenBySource);
  });
  MicrophoneCardKeeper keeper(*context.activities, sound);
  unsigned woken = kWokenBySource;  // the first look comes at once
  for (;;) {
    bool acted = false;
    Drained drained = drain_presses(presses, kMicrophoneId, [&](const ActionInvoked& press) {
      // The press comes before `acted` in the expression: the other way round, `||` would skip
      // every press after the first.
      acted = keeper.press(press) || acted;
    });
    if (drained == Drained::closed) break;
    if (acted || (woken & (kWokenBySource | kWokenBySettings))) {
      keeper.scan(snapshot_settings(context.settings).features.microphone, now_ms(), acted);
    } else {
      keeper.check_store();
    }
    std::optional<SteadyTime> deadline;
    // Without a card there is no deadline, and the thread sleeps until something wakes it.
    if (keeper.card_shown()) deadline = steady_clock::now() + kDeviceCardCheck;
    woken = waits.wait(&presses, deadline);
  }
  sound.unlisten(listening);
}

void run_microphone_provider(ProviderContext context) {
  ProviderWait waits(context);
  run_microphone_loop(context, shared_sound_devices(), waits);
}

} // namespace pivra

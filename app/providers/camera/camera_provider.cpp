/*
 * Keeps one activity card in step with the programs that hold a video device.
 * run_camera_provider() sleeps until a video node's event, a settings change or a deadline wakes
 * it, then rereads the settings and either scans for holders, checks the stored card or takes it
 * away. CameraCardKeeper drops this application's own processes, remembers when each user was
 * first seen and shows or removes the card.
 */
#include "app/providers/camera/camera_provider.h"

#include <poll.h>

#include <cerrno>

#include "app/platform/system_roots.h"
#include "app/providers/camera/camera_watch.h"
#include "app/providers/provider_activity.h"
#include "app/providers/provider_wait.h"
#include "core/base/clock.h"

namespace pivra {

ActivityInput camera_card(const std::vector<DeviceUser>& users) {
  std::vector<std::string> names;
  for (const DeviceUser& user : users) names.push_back(user.name);
  ActivityInput card;
  card.id = std::string(kCameraId);
  card.source = std::string(kCameraId);
  card.title = "Camera on";
  card.subtitle = device_user_names(names);
  card.icon = "builtin:camera";
  card.template_ = ActivityTemplate::status;
  card.state = ActivityState::info;
  card.priority = ActivityPriority::normal;
  card.started_at = earliest_since(users);
  return card;
}

void CameraCardKeeper::scan(const std::vector<VideoHolder>& holders, std::uint64_t now) {
  std::vector<DeviceUse> uses;
  for (const VideoHolder& holder : holders) {
    if (!is_self_or_web_view(holder.program)) uses.push_back({holder.pid, holder.program});
  }
  // Called even when no use is left, so that an empty look counts as a look: a program found at
  // the next one then gets that time as its start.
  const std::vector<DeviceUser> users = device_users(uses, first_seen_, now);
  if (users.empty()) {
    card_.remove();
    return;
  }
  // Holds the names of all users, while the subtitle shortens them: three users read "OBS, Zoom
  // +1".
  std::string shows;
  for (const DeviceUser& user : users) shows += user.name + "\n";
  card_.show(std::move(shows), camera_card(users), false);
}

void CameraCardKeeper::switch_off() {
  // The next scan counts as a first look again, so programs already holding the camera then get no
  // start time.
  first_seen_.restart();
  card_.remove();
}

void run_camera_provider(ProviderContext context) {
  using std::chrono::steady_clock;
  CameraWatch watch(dev_root());
  std::shared_ptr<ProviderWake> wake;
  // Waits on the provider's own wake-ups and on the video nodes' events.
  ProviderWait waits(context, [&watch, &wake](int wake_fd, std::optional<SteadyTime> deadline) {
    for (;;) {
      int timeout = -1;
      if (deadline) {
        // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning with a timeout of zero. A
        // wait beyond a day is cut to a day and the loop works out the rest.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - steady_clock::now()).count();
        if (left <= 0) return;
        timeout = static_cast<int>(std::min<long long>(left, 86'400'000));
      }
      pollfd fds[2] = {{wake_fd, POLLIN, 0}, {watch.fd(), POLLIN, 0}};
      // Without a watch only the wake descriptor is polled, and the second entry's revents stays
      // zero.
      const int ready = ::poll(fds, watch.fd() >= 0 ? 2 : 1, timeout);
      if (ready < 0 && errno != EINTR) return;
      if (ready <= 0) continue;
      // An event does not end the wait by itself: it notifies the wake, and the next poll returns
      // through that, with the reason recorded. `wake` is empty until it is set below.
      if ((fds[1].revents & POLLIN) && watch.take() && wake) wake->notify(kWokenBySource);
      if (fds[0].revents & POLLIN) return;
    }
  });
  wake = waits.wake();
  CameraCardKeeper keeper(*context.activities);
  // Without inotify (the user's instances all taken) nothing tells when a
  // device is opened: the scan then comes at every check instead.
  const bool told = watch.fd() >= 0;
  unsigned woken = kWokenBySource;  // the first look comes at once
  for (;;) {
    const bool on = snapshot_settings(context.settings).features.camera;
    if (!on) {
      keeper.switch_off();
    } else if (!told || (woken & (kWokenBySource | kWokenBySettings))) {
      // Reached on an event or a settings change, or at every round when there is no watch; a mere
      // deadline only checks the store.
      keeper.scan(video_holders(told ? watch.nodes() : video_nodes(dev_root())), now_ms());
    } else {
      keeper.check_store();
    }
    std::optional<SteadyTime> deadline;
    // With no card to look after and a working watch there is no deadline, and the thread sleeps
    // until woken.
    if (keeper.card_shown() || (on && !told)) deadline = steady_clock::now() + kDeviceCardCheck;
    woken = waits.wait(nullptr, deadline);
  }
}

} // namespace pivra

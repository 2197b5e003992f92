#pragma once
// The thread "pivra-camera": the card "pivra.camera" tells which programs
// hold a video device now. Holders are looked for (a scan of the processes'
// open files) only when a video node is opened, closed, added or removed,
// and when the settings change; while the card shows, the store is checked
// every 1.5 s so that a dismissed card comes back while the camera is in
// use. This application and its web views are never listed.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/providers/camera/video_holders.h"
#include "app/providers/device_users.h"
#include "app/providers/provider_context.h"
#include "app/store/activity_store.h"

namespace pivra {

inline constexpr std::string_view kCameraId = "pivra.camera";

ActivityInput camera_card(const std::vector<DeviceUser>& users);

class CameraCardKeeper {
 public:
  explicit CameraCardKeeper(ActivityStore& store) : card_(store, kCameraId) {}

  // The holders found now (already scanned) at `now`.
  void scan(const std::vector<VideoHolder>& holders, std::uint64_t now);
  // The feature is off: a card on show goes, and watching starts afresh.
  void switch_off();
  // A card on show that the store no longer holds is written again.
  void check_store() { card_.check_store(); }

  bool card_shown() const { return card_.shown(); }

 private:
  FirstSeen first_seen_;
  DeviceCard card_;
};

void run_camera_provider(ProviderContext context);

} // namespace pivra

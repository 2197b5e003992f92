#pragma once
// What the update check and the download share for the life of the process:
// where installers go, where the update service is, the store for the update
// card, the hook that hands a finished installer on, the release last found,
// and whether a download runs.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/http/http_client.h"
#include "app/store/activity_store.h"
#include "core/base/data_dir.h"

namespace pivra {

// The installer a release offers.
struct UpdateAsset {
  std::string name;  // the file name
  std::string url;
  std::uint64_t size = 0;  // bytes; 0 when the service gave no usable size
  bool operator==(const UpdateAsset&) const = default;
};

// The newest release as the update service described it.
struct UpdateInfo {
  std::string version;
  std::string notes;  // trimmed; empty when there were none
  std::optional<UpdateAsset> asset;
  bool operator==(const UpdateInfo&) const = default;
};

// The outcome of one check, and the reply of check_for_updates.
struct UpdateCheck {
  std::string current;
  std::optional<std::string> latest;
  bool available = false;
  bool can_install = false;
  std::string message;
  bool operator==(const UpdateCheck&) const = default;
};

// {"current", "latest", "available", "can_install", "message"} in that order.
nlohmann::ordered_json update_check_json(const UpdateCheck& check);

using InstallerLaunch = std::function<void(const std::filesystem::path& installer)>;

// A download fails once no byte has arrived for this long, or once it has
// averaged under the speed floor over the floor's window; it has no limit on
// its whole time, so a slow line still gets the update.
inline constexpr std::chrono::milliseconds kDownloadStallLimit = std::chrono::seconds(30);
inline constexpr HttpSpeedFloor kDownloadSpeedFloor{1024, std::chrono::seconds(60)};

struct UpdateState {
  std::filesystem::path updates_folder;  // not created until a download needs it
  std::string service_url;               // without a trailing "/"
  std::shared_ptr<ActivityStore> store;
  InstallerLaunch launch;
  HttpClientMaker http;
  std::chrono::milliseconds download_stall_limit = kDownloadStallLimit;  // tests shorten it
  HttpSpeedFloor download_speed_floor = kDownloadSpeedFloor;

  std::mutex known_lock;
  std::optional<UpdateInfo> known_update;  // the last installable newer release found
  std::atomic<bool> downloading{false};

  // Every download started gets the next number; one whose number is no
  // longer the latest was replaced and ends without a trace.
  std::mutex download_lock;
  std::uint64_t download_run = 0;
};

inline constexpr const char* kUpdateUrlVariable = "PIVRA_UPDATE_URL";

// The update service: PIVRA_UPDATE_URL when set and not empty, else the
// address the program was built with; trailing "/" dropped. Empty when
// there is none: then nothing is ever checked.
std::string update_service_url(const EnvLookup& env = process_env);

// A state with no known update and no download, its clients from `http`.
std::shared_ptr<UpdateState> make_update_state(const std::filesystem::path& data_dir, std::string service_url,
                                               std::shared_ptr<ActivityStore> store, InstallerLaunch launch,
                                               HttpClientMaker http);

} // namespace pivra

#pragma once
// The island's "Snip" button: a snipped region saved as a PNG file in the
// screenshots folder, put on the shelf and shown on a card whose "Copy text"
// reads its text. The picture stays on the clipboard, where the selector put
// it. While the snip is awaited the small tools' `snipping` flag is on.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/shelf/shelf_store.h"
#include "app/snip/snip_service.h"
#include "app/store/activity_store.h"
#include "core/calendar/local_zone.h"

namespace pivra {

inline constexpr std::string_view kScreenshotCardId = "pivra.screenshot";
inline constexpr std::string_view kScreenshotThreadFailed = "failed to start screenshot";
inline constexpr std::uint32_t kScreenshotsKept = 30;

struct Screenshots {
  std::filesystem::path data_dir;
  std::shared_ptr<ActivityStore> store;
  std::shared_ptr<ShelfStore> shelf;
  std::shared_ptr<SnipService> snips;
  // Milliseconds since the Unix epoch and the zone that names the files.
  std::function<std::uint64_t()> now;
  std::shared_ptr<const LocalZone> zone;
};

// "Screenshot 2025-03-03 090507.png" for that local time.
std::string screenshot_file_name(std::uint64_t now_ms, const LocalZone& zone);

ActivityInput screenshot_card();

// Writes the bytes under `name` in `folder` (made when missing), or under a
// free "name (2)"-style name when that is taken; nothing when the folder
// cannot be made or the file not written.
std::optional<std::filesystem::path> save_screenshot(const std::filesystem::path& folder, std::string_view name,
                                                     std::string_view png);

// Keeps the newest kScreenshotsKept PNG files of the folder.
void prune_screenshots(const std::filesystem::path& folder);

// Starts a request on the thread "pivra-screenshot"; a thread that cannot
// start ends the program.
void take_screenshot(const std::shared_ptr<Screenshots>& screenshots);
void run_screenshot(const Screenshots& screenshots, std::uint64_t request);

} // namespace pivra

/*
 * Takes a snip on its own thread, writes it under a name made from the local time, then prunes the
 * folder, shelves the file and posts a card. take_screenshot begins the request and switches
 * `snipping` on; run_screenshot does the rest and touches the flag only while its request is the
 * newest. Saving relies on exclusive creation, so two runs that pick the same name cannot
 * overwrite each other.
 */
#include "app/screenshots/screenshots.h"

#include <fcntl.h>
#include <unistd.h>


#include <fmt/format.h>

#include "app/folder_helpers/list_files.h"
#include "app/folder_helpers/prune_folder.h"
#include "app/folder_helpers/unique_path.h"
#include "app/shell/fatal_error.h"
#include "app/tools/tool_cards.h"
#include "core/base/named_thread.h"

namespace pivra {
namespace {

// Creates the file only when nothing is at `path`; false otherwise.
bool write_new_file(const std::filesystem::path& path, std::string_view bytes, bool& taken) {
  // O_EXCL makes the check and the creation one step; a separate exists() test would leave a gap
  // for another run.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  // errno is read at once, before another call can change it.
  taken = fd < 0 && errno == EEXIST;
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write wrote nothing and is repeated; other failures leave `done` short and
    // lead to the removal below.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // close() can report a write error that came late, so its result counts too.
  const bool closed = ::close(fd) == 0;
  if (done == bytes.size() && closed) return true;
  std::error_code ignored;
  // A partial file must not stay among the screenshots. `taken` is false here, so save_screenshot
  // gives up instead of trying another name.
  std::filesystem::remove(path, ignored);
  return false;
}

} // namespace

std::string screenshot_file_name(std::uint64_t now_ms, const LocalZone& zone) {
  const std::optional<LocalDateTime> local = local_date_time_of_ms(static_cast<std::int64_t>(now_ms), zone);
  if (!local) return "Screenshot.png";
  // Seconds since local midnight: 32707 gives 9, 5 and 7, written as "090507".
  const std::int32_t s = local->seconds;
  return fmt::format("Screenshot {:04}-{:02}-{:02} {:02}{:02}{:02}.png", local->date.year, local->date.month,
                     local->date.day, s / 3600, s / 60 % 60, s % 60);
}

ActivityInput screenshot_card() {
  ActivityInput card;
  card.id = std::string(kScreenshotCardId);
  card.source = std::string(kScreenshotCardId);
  card.title = "Screenshot on the shelf";
  card.subtitle = "Also copied, ready to paste";
  card.icon = "builtin:image";
  card.template_ = ActivityTemplate::status;
  card.state = ActivityState::success;
  card.priority = ActivityPriority::high;
  card.actions = std::vector<Action>{make_action("copy_text", "Copy text", true)};
  card.ttl = 8;
  return card;
}

std::optional<std::filesystem::path> save_screenshot(const std::filesystem::path& folder, std::string_view name,
                                                     std::string_view png) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::nullopt;
  // A name taken meanwhile (two snips within one second) moves on to the next free one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Looked up again on each round, since the name that was free a moment ago has just been
    // taken.
    const std::filesystem::path path = unique_path(folder, name);
    bool taken = false;
    if (write_new_file(path, png, taken)) return path;
    if (!taken) return std::nullopt;
  }
  return std::nullopt;
}

void prune_screenshots(const std::filesystem::path& folder) {
  std::vector<FolderFile> files = list_png_files(folder);
  if (files.size() <= kScreenshotsKept) return;
  sort_newest_first(files);
  // With 31 files only index 30, the oldest, is removed.
  for (std::size_t i = kScreenshotsKept; i < files.size(); ++i) {
    std::error_code ignored;
    std::filesystem::remove(files[i].path, ignored);
  }
}

void take_screenshot(const std::shared_ptr<Screenshots>& screenshots) {
  SnipRequests& requests = *screenshots->snips->requests;
  const std::uint64_t request = requests.begin();
  // Set after begin(), so an older run's end_if_current no longer matches, and before the thread
  // starts, so a quick cancel cannot be overwritten by a late "on".
  requests.set_snipping(true);
  // The lambda's shared_ptr keeps the object alive for the detached thread.
  Status started = start_detached_thread("pivra-screenshot",
                                         [screenshots, request] { run_screenshot(*screenshots, request); });
  if (!started) fatal_error(kScreenshotThreadFailed);
}

void run_screenshot(const Screenshots& screenshots, std::uint64_t request) {
  SnipRequests& requests = *screenshots.snips->requests;
  const std::optional<std::string> png = screenshots.snips->capture(request);
  std::optional<std::filesystem::path> saved;
  const std::filesystem::path folder = screenshots.data_dir / "screenshots";
  if (png) saved = save_screenshot(folder, screenshot_file_name(screenshots.now(), *screenshots.zone), *png);
  if (!requests.is_current(request)) return;  // the newer request owns `snipping`
  if (saved) {
    // Pruning comes after saving, so the new file counts among those kept.
    prune_screenshots(folder);
    (void)add_to_shelf(*screenshots.shelf, {*saved});
    upsert_tool_card(*screenshots.store, screenshot_card());
  }
  // A request that came meanwhile has switched `snipping` on for itself.
  requests.end_if_current(request);
}

} // namespace pivra

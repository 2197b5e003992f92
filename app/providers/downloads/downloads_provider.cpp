/*
 * Turns the state of the Downloads folder into activity cards. The loop handles button presses,
 * checks the setting, lists the folder when that is due and then waits; the listing compares the
 * partial files found with those remembered, writes cards for new or resized ones and settles
 * those that are gone. Pending downloads and the paths behind finished cards are kept without a
 * lock of their own, so the keeper's methods must be called from one thread, as the loop does.
 */
#include "app/providers/downloads/downloads_provider.h"

#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "app/providers/action_presses.h"
#include "app/providers/downloads/download_cards.h"
#include "app/providers/provider_activity.h"
#include "core/base/downloads_folder.h"
#include "core/base/clock.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

void log_open_failure(const std::string& message) {
  fmt::print(stderr, "{}\n", fmt::format(fmt::runtime(kDownloadOpenFailed), message));
  std::fflush(stderr);
}

} // namespace

void DownloadsKeeper::press(const ActionInvoked& press) {
  auto found = card_paths_.find(press.activity_id);
  if (found == card_paths_.end()) return;
  // Copied before the erase, which destroys the entry that found refers to. The path is given up
  // even if the app is gone or opening fails, so a card's buttons work once.
  const std::filesystem::path path = found->second;
  card_paths_.erase(found);
  std::shared_ptr<App> app = app_.lock();
  if (!app) return;
  Status done = press.action_id == "open" ? app->opener().open(path.string()) : app->opener().reveal(path);
  if (!done) log_open_failure(done.error().message);
}

void DownloadsKeeper::switch_off() {
  // The loop calls this on each pass while the feature is off; with nothing remembered it must not
  // publish.
  if (pending_.empty() && card_paths_.empty()) return;
  LockedActivities locked = store_.lock();
  // The ids are gathered first because taking an activity out changes the container this loop
  // walks.
  std::vector<std::string> ids;
  for (const auto& [id, activity] : locked.activities()) {
    if (activity.source == kDownloadsSource) ids.push_back(id);
  }
  Batch batch;
  for (const std::string& id : ids) push_event(batch, take_activity(locked.activities(), id, RemovalReason::deleted));
  // The lock is held from the search to here, so all the removals go out as one publication.
  locked.publish(std::move(batch));
  locked.unlock();
  pending_.clear();
  card_paths_.clear();
}

void DownloadsKeeper::scan() {
  std::map<std::string, std::uint64_t> partial;  // name -> size
  std::map<std::string, std::optional<std::string>> final_names;
  // An unreadable folder counts as empty, which settles every pending download below.
  for (const std::string& name : folder_.names().value_or(std::vector<std::string>{})) {
    std::optional<PartialDownload> kind = download_entry_kind(name);
    if (!kind) continue;
    std::optional<EntryFacts> facts = folder_.facts(name);
    // A folder, a link or a pipe with a partial name is no download being written.
    if (!facts || facts->type != EntryType::regular) continue;
    partial.emplace(name, facts->size);
    final_names.emplace(name, kind->final_name);
  }

  for (const auto& [name, size] : partial) {
    // A name already pending keeps its id, start time and last size, so growth updates the same
    // card.
    auto [entry, added] = pending_.try_emplace(name);
    PendingDownload& download = entry->second;
    if (added) {
      download.id = fmt::format("pivra.download-{}", ++count_);
      download.started_at = now_ms();
    }
    // last_size starts at UINT64_MAX, so a new download gets its card even at 0 bytes, while an
    // unchanged size writes nothing.
    if (size == download.last_size) continue;
    download.last_size = size;
    upsert_provider_activity(store_, in_progress_card(download.id, final_names[name], size, download.started_at));
  }

  for (auto entry = pending_.begin(); entry != pending_.end();) {
    if (partial.count(entry->first) != 0) {
      ++entry;
      continue;
    }
    // Copied out because the erase destroys the entry, and finish still needs its name and id.
    const PendingDownload download = entry->second;
    const std::string name = entry->first;
    entry = pending_.erase(entry);
    finish(name, download);
  }

  // Runs after the downloads are finished, so paths just stored already have their cards. Paths
  // whose card has expired or was dismissed are dropped here, or the map would keep growing.
  for (auto entry = card_paths_.begin(); entry != card_paths_.end();) {
    entry = store_.get(entry->first) ? std::next(entry) : card_paths_.erase(entry);
  }
}

void DownloadsKeeper::finish(const std::string& partial_name, const PendingDownload& download) {
  std::optional<std::string> finished = finished_file(partial_name);
  if (!finished) {
    store_.remove(download.id, RemovalReason::deleted);
    return;
  }
  std::optional<EntryFacts> facts = folder_.facts(*finished);
  // The file may vanish between the search and this look; the card then shows a size of 0.
  const std::uint64_t size = facts ? facts->size : 0;
  upsert_provider_activity(store_, finished_card(download.id, sanitize_utf8(*finished), size));
  // The card shows a cleaned-up name, but the path keeps the raw bytes, or a file whose name is
  // not valid UTF-8 could not be opened.
  card_paths_[download.id] = folder_.path() / *finished;
}

// The file a gone partial file became: the name it announced, when that is
// a regular file now; without one, the newest regular file of the last
// 5 s that is no partial download itself (of equal times the one listed later).
std::optional<std::string> DownloadsKeeper::finished_file(const std::string& partial_name) {
  std::optional<PartialDownload> kind = download_entry_kind(partial_name);
  if (kind && kind->final_name) {
    // Taken from the raw name, not from the announced one: "report.pdf.crdownload" loses its last
    // extension and gives "report.pdf".
    const std::string final_name = std::filesystem::path(partial_name).stem().native();
    std::optional<EntryFacts> facts = folder_.facts(final_name);
    if (facts && facts->type == EntryType::regular) return final_name;
    return std::nullopt;
  }
  const FileTimeNs now = folder_.now();
  std::optional<std::string> newest;
  FileTimeNs newest_time = 0;
  for (const std::string& name : folder_.names().value_or(std::vector<std::string>{})) {
    if (download_entry_kind(name)) continue;
    std::optional<EntryFacts> facts = folder_.facts(name);
    if (!facts || facts->type != EntryType::regular || !is_recent_file(now, kFinishedMaxAgeMs, facts->modified)) {
      continue;
    }
    if (!newest || facts->modified >= newest_time) {
      newest = name;
      newest_time = facts->modified;
    }
  }
  return newest;
}

void run_downloads_loop(const ProviderContext& context, LocalDownloadsFolder& folder) {
  using std::chrono::steady_clock;
  BroadcastReceiver<ServerEvent> presses = context.activities->subscribe();
  bool changed = true;  // the first pass lists the folder
  ProviderWait waits(context, [&folder, &changed](int wake_fd, std::optional<SteadyTime> deadline) {
    // Only ever set here, never cleared, so a change that comes too early for a listing is
    // remembered until one is made.
    if (folder.wait(wake_fd, deadline)) changed = true;
  });
  DownloadsKeeper keeper(*context.activities, folder, context.app);
  // Listings are at least a second apart.
  SteadyTime next_listing{};
  for (;;) {
    const Drained drained =
        drain_presses(presses, kDownloadsSource, [&keeper](const ActionInvoked& press) { keeper.press(press); });
    if (drained == Drained::closed) return;

    std::optional<SteadyTime> deadline;
    if (!snapshot_settings(context.settings).features.downloads) {
      keeper.switch_off();
      changed = true;  // turned on again, the folder is listed at once
      next_listing = SteadyTime{};
    } else if (changed || keeper.pending()) {
      const SteadyTime now = steady_clock::now();
      // With a listing at 10.0 s and a change at 10.3 s, this is false until 11.0 s; changed stays
      // true and the deadline below wakes the loop then.
      if (now >= next_listing) {
        keeper.scan();
        next_listing = now + kDownloadsListingGap;
        changed = false;
      }
      // Growth of a partial file changes nothing in the folder: while one is
      // written, the folder is listed every second.
      if (changed || keeper.pending()) deadline = next_listing;
    }
    // While the feature is off, or nothing is pending or changed, there is no deadline.
    waits.wait(&presses, deadline);
  }
}

void run_downloads_provider(ProviderContext context) {
  std::optional<std::filesystem::path> path = downloads_folder();
  std::error_code error;
  // The error_code overload reports a failed check as false instead of throwing out of the thread.
  if (!path || !std::filesystem::is_directory(*path, error)) return;
  Result<std::unique_ptr<LocalDownloadsFolder>, WatchError> opened = LocalDownloadsFolder::open(*path);
  std::unique_ptr<LocalDownloadsFolder> folder;
  if (opened) {
    folder = std::move(*opened);
  } else {
    fmt::print(stderr, "[pivra] {}\n", opened.error().message);
    std::fflush(stderr);
    // Out of inotify instances (other programs hold them all): downloads are
    // still shown, found by looking at the folder every 2 s.
    if (!opened.error().no_watcher) return;
    folder = LocalDownloadsFolder::unwatched(*path);
  }
  // The folder is lent by reference and stays owned here until the loop returns.
  run_downloads_loop(context, *folder);
}

} // namespace pivra

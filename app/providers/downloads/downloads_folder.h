#pragma once
// The Downloads folder as the provider sees it: the names of its direct
// entries, the facts of one entry (never following a link), the time, and a
// wait for its next change. LocalDownloadsFolder reads a real folder with
// readdir and lstat and watches it with inotify; FakeDownloadsFolder
// (fake_downloads_folder.h) holds one in memory.
// The folder itself comes from downloads_folder (core/base).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/providers/downloads/download_names.h"
#include "core/base/result.h"

namespace pivra {

enum class EntryType : std::uint8_t { regular, directory, symlink, other };

struct EntryFacts {
  EntryType type = EntryType::other;
  std::uint64_t size = 0;
  FileTimeNs modified = 0;
  bool operator==(const EntryFacts&) const = default;
};

class DownloadsFolder {
 public:
  virtual ~DownloadsFolder() = default;
  virtual const std::filesystem::path& path() const = 0;
  // The names of the folder's direct entries in listing order; none when it
  // cannot be listed (gone, not a folder, no access).
  virtual std::optional<std::vector<std::string>> names() = 0;
  // One entry's facts, a link's own; none when nothing is there.
  virtual std::optional<EntryFacts> facts(const std::string& name) = 0;
  // The wall-clock time.
  virtual FileTimeNs now() = 0;
};

using SteadyDeadline = std::optional<std::chrono::steady_clock::time_point>;

struct WatchError {
  // No watcher could be made (the system's inotify instances are used up):
  // the folder can still be followed by looking at it.
  bool no_watcher = false;
  std::string message;  // "downloads watcher failed: ..." or "cannot watch <path>: ..."
};

// While no watcher can be had, the folder is looked at this often.
inline constexpr std::chrono::seconds kUnwatchedLookEvery{2};

class LocalDownloadsFolder : public DownloadsFolder {
 public:
  // Watches `path` (not its subfolders) for entries created, deleted, moved
  // in or out and written to the end, and for the folder's own removal.
  static Result<std::unique_ptr<LocalDownloadsFolder>, WatchError> open(const std::filesystem::path& path);
  // Without a watcher: the folder's own modification time is looked at
  // every kUnwatchedLookEvery, and a wait ends as a change when it moved (or
  // is recent enough that a change in the same clock tick could hide).
  static std::unique_ptr<LocalDownloadsFolder> unwatched(const std::filesystem::path& path);
  ~LocalDownloadsFolder() override;

  const std::filesystem::path& path() const override { return path_; }
  std::optional<std::vector<std::string>> names() override;
  std::optional<EntryFacts> facts(const std::string& name) override;
  FileTimeNs now() override;

  // Blocks until the folder changed, `wake_fd` is readable or the deadline
  // passed; true when the folder changed. Every change already queued is
  // taken with it (an overflow of the queue counts as one change). A folder
  // that was removed is watched again once it is back.
  bool wait(int wake_fd, SteadyDeadline deadline);

 private:
  LocalDownloadsFolder(std::filesystem::path path, int inotify_fd, int watch);
  bool drain_changes();
  bool wait_unwatched(int wake_fd, SteadyDeadline deadline);
  bool folder_changed();
  bool watch_again();

  std::filesystem::path path_;
  int inotify_fd_ = -1;  // -1: no watcher
  int watch_ = -1;  // -1 while the folder is gone
  // Without a watcher: the folder's inode and modification time at the last look.
  std::optional<std::pair<std::uint64_t, FileTimeNs>> looked_at_;
  bool looked_ = false;
};

} // namespace pivra

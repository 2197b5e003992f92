/*
 * Lists a folder, reads facts about its entries and waits for it to change. open() makes an object
 * that waits by inotify; unwatched() makes one that compares the folder's inode and modification
 * time at intervals. wait() serves both and returns true when the folder should be listed again,
 * false on a wake-up, a passed deadline or a failed poll. Two fields hold the state: a negative
 * inotify_fd_ means no inotify at all, and a negative watch_ beside an open descriptor means the
 * folder was lost and is looked for by path.
 */
#include "app/providers/downloads/downloads_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <ctime>

#include <fmt/format.h>


namespace pivra {
namespace {

// IN_MODIFY is not among these, so a file that grows raises no event until its writer closes it.
// IN_ONLYDIR makes the watch fail on a path that is no folder.
constexpr std::uint32_t kWatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                          IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
// While the folder is gone it is looked for this often.
constexpr std::chrono::seconds kLookAgainAfter{2};

EntryType type_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::regular;
  if (S_ISDIR(mode)) return EntryType::directory;
  if (S_ISLNK(mode)) return EntryType::symlink;
  return EntryType::other;
}

} // namespace

Result<std::unique_ptr<LocalDownloadsFolder>, WatchError> LocalDownloadsFolder::open(const std::filesystem::path& path) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // The flag in WatchError is true when inotify itself could not start and false, below, when this
  // folder could not be watched.
  if (fd < 0) return WatchError{true, fmt::format("downloads watcher failed: {}", std::strerror(errno))};
  const int watch = ::inotify_add_watch(fd, path.c_str(), kWatchedChanges);
  if (watch < 0) {
    // Saved first, since close() may change errno.
    const int code = errno;
    ::close(fd);
    return WatchError{false, fmt::format("cannot watch {}: {}", path.string(), std::strerror(code))};
  }
  return std::unique_ptr<LocalDownloadsFolder>(new LocalDownloadsFolder(path, fd, watch));
}

std::unique_ptr<LocalDownloadsFolder> LocalDownloadsFolder::unwatched(const std::filesystem::path& path) {
  return std::unique_ptr<LocalDownloadsFolder>(new LocalDownloadsFolder(path, -1, -1));
}

LocalDownloadsFolder::LocalDownloadsFolder(std::filesystem::path path, int inotify_fd, int watch)
    : path_(std::move(path)), inotify_fd_(inotify_fd), watch_(watch) {}

LocalDownloadsFolder::~LocalDownloadsFolder() {
  if (inotify_fd_ >= 0) ::close(inotify_fd_);
}

// nullopt means the folder could not be read; an empty list means it was read and has no entries.
std::optional<std::vector<std::string>> LocalDownloadsFolder::names() {
  DIR* folder = ::opendir(path_.c_str());
  if (folder == nullptr) return std::nullopt;
  std::vector<std::string> names;
  // readdir() returns null both at the end and on an error; only errno tells them apart, so it is
  // cleared before and read before closedir() can change it.
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
  }
  const bool failed = errno != 0;
  ::closedir(folder);
  if (failed) return std::nullopt;
  return names;
}

std::optional<EntryFacts> LocalDownloadsFolder::facts(const std::string& name) {
  struct stat info {};
  // lstat() does not follow links, so a symbolic link is reported as one, with its own size and
  // time.
  if (::lstat((path_ / name).c_str(), &info) != 0) return std::nullopt;
  const FileTimeNs modified = static_cast<FileTimeNs>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  return EntryFacts{type_of(info.st_mode), static_cast<std::uint64_t>(info.st_size), modified};
}

FileTimeNs LocalDownloadsFolder::now() {
  // The wall clock, because the result is compared with file times; the deadlines use the steady
  // clock.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<FileTimeNs>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool LocalDownloadsFolder::drain_changes() {
  alignas(inotify_event) char buffer[16 * 1024];
  bool changed = false;
  for (;;) {
    const ssize_t got = ::read(inotify_fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // The descriptor does not block, so an empty queue ends the loop here as an error from read().
    if (got <= 0) return changed;
    changed = true;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // The folder was removed or moved away: its watch is gone or useless.
      if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) && event->wd == watch_) {
        ::inotify_rm_watch(inotify_fd_, watch_);
        // From now on wait() looks for the folder by path. The IN_IGNORED event that the removal
        // queues still names the old watch and no longer matches.
        watch_ = -1;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

bool LocalDownloadsFolder::watch_again() {
  watch_ = ::inotify_add_watch(inotify_fd_, path_.c_str(), kWatchedChanges);
  return watch_ >= 0;
}

bool LocalDownloadsFolder::wait_unwatched(int wake_fd, SteadyDeadline deadline) {
  using std::chrono::steady_clock;
  for (;;) {
    const auto look = steady_clock::now() + kUnwatchedLookEvery;
    // Tells whether another look fits before the deadline; if not, the rest of the time is only
    // waited out.
    const bool looks = !deadline || look <= *deadline;
    const auto until = looks ? look : *deadline;
    for (;;) {
      // Rounded up, so that 0.4 ms left becomes a wait of 1 ms and not an early end.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - steady_clock::now()).count();
      if (left <= 0) break;
      pollfd fd{wake_fd, POLLIN, 0};
      const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 86'400'000)));
      // The wake descriptor is only polled, not read, so it stays readable after the return.
      if (ready > 0) return false;
      if (ready < 0 && errno != EINTR) return false;
    }
    if (!looks) return false;
    if (folder_changed()) return true;
  }
}

// Entries coming and going change the folder's modification time. A time
// within the last look period is taken as a change too: a second change in
// the same tick of the file system's clock would leave it as it was.
bool LocalDownloadsFolder::folder_changed() {
  struct stat info {};
  std::optional<std::pair<std::uint64_t, FileTimeNs>> stamp;
  if (::stat(path_.c_str(), &info) == 0) {
    stamp.emplace(info.st_ino, static_cast<FileTimeNs>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec);
  }
  // The inode shows a folder replaced by another of the same path. A folder that stays missing is
  // no change, but its vanishing or return is.
  const bool changed = stamp != looked_at_ ||
                       (stamp && now() - stamp->second < std::chrono::nanoseconds(kUnwatchedLookEvery).count());
  looked_at_ = stamp;
  // The first look reports a change even when the folder is missing, where the empty stamp alone
  // could look like no change.
  const bool first = !std::exchange(looked_, true);
  return changed || first;
}

bool LocalDownloadsFolder::wait(int wake_fd, SteadyDeadline deadline) {
  using std::chrono::steady_clock;
  if (inotify_fd_ < 0) return wait_unwatched(wake_fd, deadline);
  if (watch_ < 0) {
    if (watch_again()) return true;  // back: list it at once
    const auto look_again = steady_clock::now() + kLookAgainAfter;
    // Shortens only the local copy, so with the folder gone wait() can return false before the
    // caller's deadline; the next call looks again.
    if (!deadline || look_again < *deadline) deadline = look_again;
  }
  for (;;) {
    int timeout = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - steady_clock::now()).count();
      if (left <= 0) return watch_ < 0 && watch_again();
      // poll() takes its timeout as an int. Longer waits are split into days of 86'400'000 ms, and
      // the loop works out the rest.
      timeout = left > 86'400'000 ? 86'400'000 : static_cast<int>(left);
    }
    pollfd fds[2] = {{wake_fd, POLLIN, 0}, {inotify_fd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) continue;  // the deadline is checked above
    // Events are drained even when the wake descriptor is ready too, and a change then wins over
    // the wake-up in the result.
    const bool changed = (fds[1].revents & POLLIN) && drain_changes();
    if (changed || (fds[0].revents & POLLIN)) return changed;
  }
}

} // namespace pivra

/*
 * Works out the strip the island needs and keeps it reserved through a window on a thread of its
 * own. A change is recorded under strip_mutex_ and the thread is started or sent a message; the
 * thread then reads the latest record and claims, moves or gives back the strip. registered_ names
 * the window that holds the strip, and taking it atomically decides which thread gives the strip
 * back. On exit the quit flag is set before anything is removed, and the thread looks at it again
 * after a claim.
 */
#include "app/shell/appbar.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "app/shell/appbar_guard.h"
#include "core/base/atomic_file.h"
#include "core/base/read_file.h"

namespace pivra {
namespace {

// Converting a double outside the 32-bit range is undefined, so both ends are cut off first. NaN
// fails both comparisons and needs its own test.
std::int32_t clamp_i32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}

// A window handle in decimal; anything longer is not a lock file of ours.
constexpr std::size_t kLockFileLimit = 4096;

// Through the atomic writer: a link, FIFO or leftover at the name is
// replaced, never opened, so nothing outside the data folder is written and
// the appbar thread never waits for a reader.
void write_lock_file(const std::filesystem::path& path, AppbarWindowId window) {
  // The id is written as a signed number, the form parse_i64_text reads back: 18446744073709551574
  // becomes -42.
  Status written = write_file_atomic(path, std::to_string(static_cast<std::int64_t>(window)), /*secret=*/true);
  if (!written) std::fputs(fmt::format("[pivra] could not write the strip's lock: {}\n", written.error().message).c_str(), stderr);
}

} // namespace

std::uint32_t strip_height(IslandSize size) {
  switch (size) {
    case IslandSize::small: return 35;
    case IslandSize::medium: return 38;
    case IslandSize::large: return 44;
  }
  return 38;
}

std::optional<StripRect> wanted_strip(const Settings& settings, const IslandGeometry& geometry) {
  if (!settings.appearance.reserve_space || geometry.hidden_fullscreen()) return std::nullopt;
  PlacementMonitor monitor = geometry.monitor();
  if (!monitor.valid) return std::nullopt;
  double offset = settings.appearance.shape == IslandShape::pill ? settings.top_offset : 0;
  double scale = monitor.scale > 0 ? monitor.scale : 1;
  // A medium pill with offset 6 at scale 1.25 gives (6 + 38 + 2) * 1.25 = 57.5, rounded to 58.
  std::int32_t height = clamp_i32(std::round((offset + strip_height(settings.size) + 2) * scale));
  // The sums are made in double, so an edge past the 32-bit range is clamped instead of
  // overflowing.
  return StripRect{monitor.x, monitor.y, clamp_i32(static_cast<double>(monitor.x) + monitor.width),
                   clamp_i32(static_cast<double>(monitor.y) + height)};
}

void Appbar::clean_up_stale_lock(const std::filesystem::path& path) {
  // Only a regular file at the name is ours to read; a link (whatever it
  // leads to) is only taken away.
  struct stat info {};
  // lstat looks at the name itself and does not follow a link. A folder at the name fails this
  // test and stays where it is.
  if (::lstat(path.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))) {
    Result<std::string, FileReadError> text =
        S_ISREG(info.st_mode) ? read_stored_file(path, kLockFileLimit) : Result<std::string, FileReadError>(FileReadError{});
    std::optional<std::int64_t> window = text ? parse_i64_text(*text) : std::nullopt;
    if (window && !desktop_->window_exists(static_cast<AppbarWindowId>(*window))) {
      desktop_->remove(static_cast<AppbarWindowId>(*window));
    }
    ::unlink(path.c_str());
  }
  std::lock_guard lock(lock_path_mutex_);
  // The first path given stays. Until one is set, register_window writes no lock file.
  if (!lock_path_) lock_path_ = path;
}

void Appbar::update(const Settings& settings, const IslandGeometry& geometry) {
  std::optional<StripRect> wanted = wanted_strip(settings, geometry);
  {
    std::lock_guard lock(strip_mutex_);
    if ((enabled_ && wanted && *wanted == strip_) || (!enabled_ && !wanted)) return;
    enabled_ = wanted.has_value();
    strip_ = wanted.value_or(StripRect{});
  }
  // The exchange lets one caller start the thread; others that arrive meanwhile go on to post.
  if (wanted && !quitting_.load() && !thread_started_.exchange(true)) {
    std::shared_ptr<Appbar> self = shared_from_this();
    // A failure is dropped: the next change of the strip tries again.
    if (!start_thread_("pivra-appbar", [self] { self->run_window(); })) thread_started_.store(false);
    return;
  }
  post(AppbarWindow::Message::update);
}

void Appbar::remove() {
  AppbarWindowId window = registered_.exchange(0);
  if (window == 0) return;
  desktop_->remove(window);
  delete_lock();
}

void Appbar::stop_guard() {
  std::optional<int> guard;
  {
    std::lock_guard lock(guard_mutex_);
    // The guard is taken out under the lock but ended outside it, because ending it waits for a
    // process.
    guard.swap(guard_);
  }
  if (guard) desktop_->stop_guard(*guard);
}

void Appbar::quit() {
  quitting_.store(true);
  {
    std::lock_guard lock(strip_mutex_);
    enabled_ = false;
  }
  remove();
  stop_guard();
  post(AppbarWindow::Message::close);
}

void Appbar::run_window() {
  std::unique_ptr<AppbarWindow> window = desktop_->create_window();
  if (!window) {
    thread_started_.store(false);
    return;
  }
  {
    std::lock_guard lock(window_mutex_);
    // The pointer is set before the first register_window. A strip recorded earlier, whose message
    // found no window, is read there; one recorded later has its message delivered.
    window_ = window.get();
  }
  register_window(*window);
  while (window->next_message() == AppbarWindow::Message::update) register_window(*window);
  window->destroy();
  // This does nothing when quit has already cleared registered_, so the strip is not given back
  // twice.
  release(window->id());
  stop_guard();
  {
    // The window is freed when this function returns, so the pointer must be cleared before that.
    std::lock_guard lock(window_mutex_);
    window_ = nullptr;
  }
  thread_started_.store(false);
}

void Appbar::register_window(AppbarWindow& window) {
  bool enabled = false;
  StripRect strip;
  {
    std::lock_guard lock(strip_mutex_);
    enabled = enabled_;
    strip = strip_;
  }
  const AppbarWindowId id = window.id();
  if (registered_.load() == id) {
    if (enabled && !quitting_.load()) {
      window.position(strip);
    } else {
      release(id);
      stop_guard();
    }
    return;
  }
  if (!enabled || quitting_.load()) return;

  // The lock file and registered_ come before the claim. If the application dies in between, the
  // file already names the window, and after a refusal release finds the id it needs to undo both.
  if (std::optional<std::filesystem::path> path = lock_path()) write_lock_file(*path, id);
  registered_.store(id);
  if (!window.claim()) {
    release(id);
    return;
  }
  window.position(strip);

  std::optional<int> guard = desktop_->start_guard(id);
  std::optional<int> previous;
  {
    std::lock_guard lock(guard_mutex_);
    previous = std::exchange(guard_, guard);
  }
  // A guard left from an earlier registration is ended and reaped rather
  // than left behind.
  if (previous) desktop_->stop_guard(*previous);

  if (quitting_.load()) {
    release(id);
    stop_guard();
  }
}

void Appbar::release(AppbarWindowId window) {
  // A failed exchange overwrites its first argument, hence the copy. Going on needs this very
  // window to be registered still.
  AppbarWindowId expected = window;
  if (window == 0 || !registered_.compare_exchange_strong(expected, 0)) return;
  desktop_->remove(window);
  delete_lock();
}

void Appbar::delete_lock() {
  if (std::optional<std::filesystem::path> path = lock_path()) {
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
  }
}

std::optional<std::filesystem::path> Appbar::lock_path() const {
  std::lock_guard lock(lock_path_mutex_);
  return lock_path_;
}

void update_appbar(App& app, const Settings& settings, const IslandGeometry& geometry) {
  if (std::shared_ptr<Appbar> appbar = app.states().get<Appbar>()) appbar->update(settings, geometry);
}

void Appbar::post(AppbarWindow::Message message) {
  // The lock is held through the call, so run_window cannot clear the pointer and free the window
  // meanwhile.
  std::lock_guard lock(window_mutex_);
  if (window_) window_->post(message);
}

} // namespace pivra

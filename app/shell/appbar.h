#pragma once
// The reserved strip ("reserve space"): a band along the top of the island's
// monitor that maximised windows and the work area leave free. The strip
// belongs to a small hidden window that lives on a thread of its own,
// "pivra-appbar", started the first time a strip is wanted; everyone else
// records the wanted strip and posts the thread a message.
//
// The strip must never outlive the application: appbar.lock in the data
// folder names the window so that the next start can remove a stale strip;
// a guard process (pivra_app --appbar-guard) waits for the application to
// end and removes the strip if the window is gone; a fatal error removes it
// before the message; an orderly exit removes it directly.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "app/settings/settings.h"
#include "app/shell/app.h"
#include "app/shell/island_geometry.h"
#include "core/base/named_thread.h"
#include "core/base/result.h"

namespace pivra {

// Physical pixels; right and bottom are exclusive.
struct StripRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const StripRect&) const = default;
};

// Logical pixels of the strip below the top offset, by island size.
std::uint32_t strip_height(IslandSize size);

// The strip wanted now: along the top of the monitor the island was placed
// on, as high as the top offset (pill shape only), the island's strip height
// and 2, scaled. Nothing when reserve_space is off, the island is hidden over
// a full-screen window or has not been placed.
std::optional<StripRect> wanted_strip(const Settings& settings, const IslandGeometry& geometry);

using AppbarWindowId = std::uint64_t;

// The hidden window that holds the strip; made and used on the app-bar
// thread, except `post`.
class AppbarWindow {
 public:
  enum class Message { update, close };
  virtual ~AppbarWindow() = default;
  virtual AppbarWindowId id() const = 0;
  // Announces the window as one that reserves a strip; false when the
  // desktop refuses.
  virtual bool claim() = 0;
  // Reserves `strip` and moves the window onto it.
  virtual void position(const StripRect& strip) = 0;
  // Waits for the next posted message.
  virtual Message next_message() = 0;
  // Any thread.
  virtual void post(Message message) = 0;
  virtual void destroy() = 0;
};

// The desktop's side of the reservation.
class AppbarDesktop {
 public:
  virtual ~AppbarDesktop() = default;
  // On the app-bar thread; null when no window can be made.
  virtual std::unique_ptr<AppbarWindow> create_window() = 0;
  // Any thread: the strip of `window` is given back; nothing happens for a
  // window that is gone.
  virtual void remove(AppbarWindowId window) = 0;
  virtual bool window_exists(AppbarWindowId window) = 0;
  // The guard process watching this process for `window`; nothing when it
  // could not be started.
  virtual std::optional<int> start_guard(AppbarWindowId window) = 0;
  // Ends the guard and waits for it.
  virtual void stop_guard(int guard) = 0;
};

// Starts `body` on a new thread named `name` that nobody joins; an error
// when the thread could not be made.
using ThreadStarter = std::function<Status(std::string_view name, std::function<void()> body)>;

class Appbar : public std::enable_shared_from_this<Appbar> {
 public:
  explicit Appbar(std::shared_ptr<AppbarDesktop> desktop, ThreadStarter start_thread = start_detached_thread)
      : desktop_(std::move(desktop)), start_thread_(std::move(start_thread)) {}

  // Set-up, before the island is placed: a lock file naming a window that
  // is gone has its strip removed; a readable lock file is deleted either
  // way. Then lock files are written to and deleted from `lock_path`.
  void clean_up_stale_lock(const std::filesystem::path& lock_path);

  // Records the wanted strip and has the app-bar thread follow it: started
  // the first time a strip is wanted, else posted a message when the strip
  // changed.
  void update(const Settings& settings, const IslandGeometry& geometry);

  // Takes away whatever strip is reserved and deletes the lock file; from
  // any thread (the exit path, a fatal error).
  void remove();
  void stop_guard();

  // The exit path: nothing is reserved after this; the strip, the lock
  // file, the guard and the window go.
  void quit();

  bool thread_running() const { return thread_started_.load(); }
  AppbarWindowId registered() const { return registered_.load(); }

 private:
  void run_window();
  void register_window(AppbarWindow& window);
  void release(AppbarWindowId window);
  void delete_lock();
  std::optional<std::filesystem::path> lock_path() const;
  void post(AppbarWindow::Message message);

  std::shared_ptr<AppbarDesktop> desktop_;
  ThreadStarter start_thread_;

  std::mutex strip_mutex_;
  bool enabled_ = false;
  StripRect strip_;

  std::atomic<AppbarWindowId> registered_{0};
  std::atomic<bool> thread_started_{false};
  std::atomic<bool> quitting_{false};

  std::mutex window_mutex_;
  AppbarWindow* window_ = nullptr;  // while the thread's window exists

  std::mutex guard_mutex_;
  std::optional<int> guard_;

  mutable std::mutex lock_path_mutex_;
  std::optional<std::filesystem::path> lock_path_;
};

// The application's strip follows `settings`: nothing happens without an
// app bar among the managed states, or when the strip stays as it is.
void update_appbar(App& app, const Settings& settings, const IslandGeometry& geometry);

} // namespace pivra

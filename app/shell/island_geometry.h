#pragma once
// Where the island stands: the pill rectangle its page reports, the window's
// origin and scale, and the monitor it was last placed on. Shared between
// set-up, the settings save, the set_island_rect command and the watcher;
// each part is read and written under one short lock hold.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

namespace pivra {

// Logical pixels relative to the island window's top-left corner. Invalid
// values are kept but count as no rectangle.
struct PillRect {
  bool valid = false;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const PillRect&) const = default;
};

// Physical pixels.
struct WindowOrigin {
  double scale = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const WindowOrigin&) const = default;
};

// Physical pixels.
struct PlacementMonitor {
  bool valid = false;
  double scale = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PlacementMonitor&) const = default;
};

class IslandGeometry {
 public:
  void set_pill(const PillRect& pill) {
    std::lock_guard lock(mutex_);
    pill_ = pill;
  }
  PillRect pill() const {
    std::lock_guard lock(mutex_);
    return pill_;
  }
  void set_origin(const WindowOrigin& origin) {
    std::lock_guard lock(mutex_);
    origin_ = origin;
  }
  WindowOrigin origin() const {
    std::lock_guard lock(mutex_);
    return origin_;
  }
  void set_monitor(const PlacementMonitor& monitor) {
    std::lock_guard lock(mutex_);
    monitor_ = monitor;
  }
  PlacementMonitor monitor() const {
    std::lock_guard lock(mutex_);
    return monitor_;
  }
  // Both in one hold: what the pointer is compared with.
  std::pair<PillRect, WindowOrigin> pill_and_origin() const {
    std::lock_guard lock(mutex_);
    return {pill_, origin_};
  }

  // True while the watcher keeps the island hidden over a full-screen
  // window; no strip is reserved meanwhile.
  bool hidden_fullscreen() const { return hidden_fullscreen_.load(); }
  void set_hidden_fullscreen(bool hidden) { hidden_fullscreen_.store(hidden); }

 private:
  mutable std::mutex mutex_;
  PillRect pill_;
  WindowOrigin origin_;
  PlacementMonitor monitor_;
  std::atomic<bool> hidden_fullscreen_{false};
};

// The body of set_island_rect: valid when all four are finite and the size
// is not negative; stored either way.
void set_island_rect_impl(IslandGeometry& geometry, double x, double y, double width, double height);

// The top-left corner of the monitor the island follows the cursor to; set
// by the watcher after the cursor dwelt on another monitor.
struct FollowedMonitor {
  bool valid = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

FollowedMonitor followed_monitor();
void set_followed_monitor(const FollowedMonitor& followed);

} // namespace pivra

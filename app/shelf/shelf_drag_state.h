#pragma once
// The shelf's own drag of files out of the island, as the rest of the
// program needs to know it: whether one runs now (the island watcher reads
// it; drops are refused meanwhile) and which files the latest one carried
// and when it ended, so that those files let fall back on the island are not
// taken as a new drop.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pivra {

// Files dropped at most this long after the shelf's own drag ended are that
// drag coming back when they are its files.
inline constexpr std::chrono::seconds kOwnDragWindow{2};

class ShelfDragState {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit ShelfDragState(Clock clock = &std::chrono::steady_clock::now) : clock_(std::move(clock)) {}

  bool dragging() const;
  // A drag-out of these paths (as text) started; the previous ones are forgotten.
  void begin(std::vector<std::string> paths);
  // The running drag-out ended now; nothing when none runs.
  void end();
  // Whether `dropped` (as text) are the files of the drag-out that ended at
  // most two seconds ago: the same number of paths, equal once lower-cased
  // and sorted (a clock that went backwards counts as no time).
  bool is_own_drop(const std::vector<std::string>& dropped) const;

 private:
  Clock clock_;
  mutable std::mutex lock_;
  bool dragging_ = false;
  std::vector<std::string> paths_;
  std::optional<std::chrono::steady_clock::time_point> ended_;
};

} // namespace pivra

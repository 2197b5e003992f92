/*
 * begin() and end() bracket one drag, and is_own_drop() judges a later drop by what they recorded.
 * The lock guards the record; the clock is read outside it.
 */
#include "app/shelf/shelf_drag_state.h"

#include <algorithm>

#include "core/text/unicode.h"

namespace pivra {
namespace {

std::vector<std::string> folded_and_sorted(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const std::string& path : paths) out.push_back(to_lower(path));
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace

bool ShelfDragState::dragging() const {
  std::lock_guard lock(lock_);
  return dragging_;
}

void ShelfDragState::begin(std::vector<std::string> paths) {
  std::lock_guard lock(lock_);
  paths_ = std::move(paths);
  dragging_ = true;
  ended_.reset();
}

void ShelfDragState::end() {
  const auto now = clock_();
  std::lock_guard lock(lock_);
  // A stray end leaves the earlier end time alone, so it cannot reopen the window.
  if (!dragging_) return;
  dragging_ = false;
  ended_ = now;
}

bool ShelfDragState::is_own_drop(const std::vector<std::string>& dropped) const {
  const auto now = clock_();
  std::vector<std::string> ours;
  {
    std::lock_guard lock(lock_);
    if (dragging_ || !ended_) return false;
    const auto since = now > *ended_ ? now - *ended_ : std::chrono::steady_clock::duration::zero();
    // Exactly two seconds still counts: after an end at 10 s, a drop at 12 s is ours.
    if (since > kOwnDragWindow) return false;
    // Copied so that folding and sorting run unlocked.
    ours = paths_;
  }
  if (dropped.empty() || dropped.size() != ours.size()) return false;
  return folded_and_sorted(dropped) == folded_and_sorted(ours);
}

} // namespace pivra

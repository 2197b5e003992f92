#pragma once
// The shortcut thread's message queue: an eventfd counting posted messages,
// which the thread polls beside its X connection. Each message is taken on
// its own, so every post leads to one registration. Any thread may post.

#include <atomic>
#include <memory>

#include "core/base/result.h"

namespace pivra {

class HotkeyQueue {
 public:
  static Result<std::shared_ptr<HotkeyQueue>> create();
  HotkeyQueue(const HotkeyQueue&) = delete;
  HotkeyQueue& operator=(const HotkeyQueue&) = delete;
  ~HotkeyQueue();

  int descriptor() const { return fd_; }
  // A failed post is ignored, as a full queue would be.
  void post();
  // One posted message, or false when none waits.
  bool take();
  // Ends the thread's loop (its message loop's end).
  void quit();
  bool quitting() const { return quit_.load(); }

 private:
  explicit HotkeyQueue(int fd) : fd_(fd) {}
  int fd_;
  std::atomic<bool> quit_{false};
};

} // namespace pivra

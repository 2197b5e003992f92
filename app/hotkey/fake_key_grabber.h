#pragma once
// A key grabber in memory: combinations can be marked as taken by another
// program, and presses are simulated from any thread.

#include <sys/eventfd.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "app/hotkey/key_grabber.h"

namespace pivra {

class FakeKeyGrabber final : public KeyGrabber {
 public:
  FakeKeyGrabber() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~FakeKeyGrabber() override { ::close(fd_); }

  // Combinations, by canonical text, that another program holds.
  void take_elsewhere(const std::string& text) {
    std::lock_guard lock(mutex_);
    taken_.insert(text);
  }
  // Presses of the held combination, as if from the keyboard.
  void press(int times = 1) {
    const std::uint64_t count = static_cast<std::uint64_t>(times);
    (void)::write(fd_, &count, sizeof count);
  }
  std::optional<Hotkey> held() const {
    std::lock_guard lock(mutex_);
    return held_;
  }
  // Every grab asked for, in order.
  std::vector<Hotkey> attempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
  }

  int event_descriptor() const override { return fd_; }
  bool grab(const Hotkey& hotkey) override {
    std::lock_guard lock(mutex_);
    attempts_.push_back(hotkey);
    if (taken_.count(hotkey_text(hotkey))) return false;
    held_ = hotkey;
    return true;
  }
  void release() override {
    std::lock_guard lock(mutex_);
    held_.reset();
  }
  int take_presses() override {
    std::uint64_t count = 0;
    if (::read(fd_, &count, sizeof count) != sizeof count) return 0;
    std::lock_guard lock(mutex_);
    return held_ ? static_cast<int>(count) : 0;
  }

 private:
  int fd_;
  mutable std::mutex mutex_;
  std::set<std::string> taken_;
  std::optional<Hotkey> held_;
  std::vector<Hotkey> attempts_;
};

} // namespace pivra

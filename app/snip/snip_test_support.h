#pragma once
// Test support, header-only: a snip service over fakes. The selector opens
// at once and stays open until the test "drags" (a picture appears on the
// clipboard and the selector closes) or cancels; time passes only while no
// selector is open, so a waiting request never times out under load.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "app/clipboard/fake_clipboard.h"
#include "app/snip/snip_service.h"
#include "core/testing/desktop_services.h"

namespace pivra::test {

class TestSelector final : public SnipSelector {
 public:
  Result<std::uint64_t> open() override {
    std::lock_guard lock(mutex_);
    if (failure) return Error{*failure};
    open_ = true;
    return ++openings_;
  }
  bool is_open(std::uint64_t opening) override {
    std::lock_guard lock(mutex_);
    return open_ && opening == openings_;
  }
  void close(std::uint64_t opening) override {
    std::lock_guard lock(mutex_);
    if (opening == openings_) open_ = false;
  }

  std::uint64_t openings() const {
    std::lock_guard lock(mutex_);
    return openings_;
  }
  bool any_open() const {
    std::lock_guard lock(mutex_);
    return open_;
  }
  // Closes the open selector without a picture (Esc).
  void cancel() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }

  std::optional<std::string> failure;  // set before opening

 private:
  mutable std::mutex mutex_;
  std::uint64_t openings_ = 0;
  bool open_ = false;
};

class TestSnipRequests final : public SnipRequests {
 public:
  std::uint64_t begin() override { return ++counter_; }
  bool is_current(std::uint64_t request) const override {
    const bool current = counter_.load() == request;
    // A newer request arriving right after the check, once.
    if (std::function<void()> arrive = std::exchange(after_check, nullptr)) arrive();
    return current;
  }
  bool end_if_current(std::uint64_t request) override {
    std::lock_guard lock(mutex_);
    ++ends_;
    if (counter_.load() != request) return false;
    snipping_ = false;
    flags_.push_back(false);
    return true;
  }
  void set_snipping(bool on) override {
    std::lock_guard lock(mutex_);
    snipping_ = on;
    flags_.push_back(on);
  }
  void clear_snipping() override {
    std::lock_guard lock(mutex_);
    if (!snipping_) return;
    snipping_ = false;
    flags_.push_back(false);
  }

  bool snipping() const {
    std::lock_guard lock(mutex_);
    return snipping_;
  }
  // Runs once, right after the next currency check (is_current).
  mutable std::function<void()> after_check;

  // Every announced value of `snipping`, in order.
  std::vector<bool> announced() const {
    std::lock_guard lock(mutex_);
    return flags_;
  }
  // How many requests have ended through end_if_current.
  std::size_t ends() const {
    std::lock_guard lock(mutex_);
    return ends_;
  }

 private:
  std::atomic<std::uint64_t> counter_{0};
  mutable std::mutex mutex_;
  bool snipping_ = false;
  std::vector<bool> flags_;
  std::size_t ends_ = 0;
};

struct TestSnips {
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  std::shared_ptr<TestSelector> selector = std::make_shared<TestSelector>();
  std::shared_ptr<TestSnipRequests> requests = std::make_shared<TestSnipRequests>();
  std::shared_ptr<std::atomic<std::int64_t>> clock_ms = std::make_shared<std::atomic<std::int64_t>>(0);
  std::shared_ptr<SnipService> service = std::make_shared<SnipService>(SnipService{
      clipboard, selector, requests,
      SnipClock{[clock = clock_ms] { return std::chrono::milliseconds(clock->load()); },
                [clock = clock_ms, selector = selector](std::chrono::milliseconds pause) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  if (!selector->any_open()) *clock += pause.count();
                }}});

  // Waits until `count` selectors have been opened.
  bool opened(std::uint64_t count) const {
    return wait_until([&] { return selector->openings() >= count; });
  }
  // The user drags: the picture lands on the clipboard and the selector closes.
  void drag(const std::string& png) {
    clipboard->copy_from_other_program({{"image/png", png}});
    selector->cancel();
  }
};

} // namespace pivra::test

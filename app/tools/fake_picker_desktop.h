#pragma once
// A scripted desktop for the colour picker's tests: a list of steps (input
// events, each moving a test clock, and actions run at their place), pixels
// from a function of the point, and a record of the grabs.

#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "app/tools/picker_desktop.h"

namespace pivra::test {

struct PickerStep {
  std::optional<PickerEvent> event;
  std::chrono::milliseconds advance{0};   // the clock moves this far first
  std::function<void()> action;            // run in place of an event
  std::uint64_t after_reads = 0;           // waits until the card thread read this many more pixels
};

class FakePickerDesktop : public PickerDesktop {
 public:
  std::deque<PickerStep> script;
  std::function<std::optional<Rgb>(ScreenPoint)> pixels = [](ScreenPoint) { return Rgb{255, 0, 0}; };
  bool grants_input = true;
  NativeWindowId island_frame = 0;
  ScreenPoint start_pointer{1, 1};
  bool waits_at_end_for_cancel = false;
  bool cancelled_in_wait = false;  // a wait at the end of the script ended by a cancel

  std::atomic<std::chrono::steady_clock::time_point> clock{std::chrono::steady_clock::time_point{}};
  bool input_held = false;
  int takes = 0;
  int releases = 0;
  std::size_t events_given = 0;

  std::chrono::steady_clock::time_point now() const { return clock.load(); }

  NativeWindowId top_level_of(NativeWindowId window) override { return window == 0 ? 0 : island_frame; }
  std::optional<ScreenPoint> pointer() override { return start_pointer; }
  bool take_input() override {
    ++takes;
    input_held = grants_input;
    return grants_input;
  }
  void release_input() override {
    ++releases;
    input_held = false;
  }

  // Steps in order; at the end of the script the clock jumps to the
  // deadline, unless `cancel_fd` is readable by then: with
  // `waits_at_end_for_cancel` the end of the script waits for that first,
  // as the X11 desktop does, for up to 10 s.
  std::optional<PickerEvent> next_event(std::chrono::steady_clock::time_point deadline, int cancel_fd) override {
    while (!script.empty()) {
      PickerStep step = std::move(script.front());
      script.pop_front();
      if (step.after_reads > 0) {
        std::unique_lock lock(mutex_);
        const std::uint64_t until = reads_ + step.after_reads;
        read_.wait(lock, [&] { return reads_ >= until; });
      }
      clock = clock.load() + step.advance;
      if (step.action) step.action();
      if (step.event) {
        ++events_given;
        return step.event;
      }
    }
    if (waits_at_end_for_cancel) {
      pollfd ready{cancel_fd, POLLIN, 0};
      if (::poll(&ready, 1, 10'000) > 0) {
        cancelled_in_wait = true;
        return std::nullopt;
      }
    }
    if (clock.load() < deadline) clock = deadline;
    return std::nullopt;
  }

  std::optional<Rgb> pixel_at(ScreenPoint point) override {
    std::optional<Rgb> colour = pixels(point);
    {
      std::lock_guard lock(mutex_);
      ++reads_;
    }
    read_.notify_all();
    return colour;
  }

 private:
  std::mutex mutex_;
  std::condition_variable read_;
  std::uint64_t reads_ = 0;
};

inline PickerStep event_step(PickerEvent::Kind kind, ScreenPoint point = {10, 10}, NativeWindowId top_level = 0,
                             std::chrono::milliseconds advance = std::chrono::milliseconds(10)) {
  return PickerStep{PickerEvent{kind, point, top_level}, advance, {}, 0};
}

} // namespace pivra::test

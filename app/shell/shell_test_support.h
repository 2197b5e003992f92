#pragma once
// An in-memory windowing platform and opener for the shell's tests.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/app.h"
#include "app/shell/opener.h"
#include "app/shell/window_shell.h"

namespace pivra::test {

struct Delivery {
  std::string label;
  std::string event;
  std::string payload;
  bool operator==(const Delivery&) const = default;
};

struct FakeWindow {
  WindowStatus status{true, false, false, false};
  bool maximizes_when_shown = false;
};

class FakeShell : public WindowShell {
 public:
  FakeShell() {
    for (const char* label : {"island", "settings", "tray-menu", "draw"}) windows[label] = FakeWindow{};
  }

  void post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    posted_.notify_all();
  }

  // Runs what is queued, including tasks queued while running.
  void run_pending() {
    while (auto task = take()) task();
  }

  // Runs queued tasks as they come until `done` holds or two seconds pass.
  bool run_until(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        if (!posted_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) return done();
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
    return true;
  }

  std::vector<std::string> window_labels() const override {
    std::vector<std::string> labels;
    for (const auto& [label, window] : windows) labels.push_back(label);
    return labels;
  }

  WindowStatus window_status(std::string_view label) const override {
    auto found = windows.find(std::string(label));
    if (found == windows.end()) return {};
    return found->second.status;
  }

  bool window_op(std::string_view label, WindowOp op) override {
    ops.push_back({std::string(label), op});
    auto found = windows.find(std::string(label));
    if (found == windows.end()) return false;
    FakeWindow& window = found->second;
    switch (op) {
      case WindowOp::show:
        window.status.visible = true;
        if (window.maximizes_when_shown) window.status.maximized = true;
        break;
      case WindowOp::hide: window.status.visible = false; break;
      case WindowOp::unminimize: window.status.minimized = false; break;
      case WindowOp::unmaximize: window.status.maximized = false; break;
      case WindowOp::close: windows.erase(found); break;
      case WindowOp::focus:
      case WindowOp::center: break;
    }
    return true;
  }

  bool set_window_size(std::string_view label, double width, double height) override {
    sizes.push_back({std::string(label), width, height});
    return windows.count(std::string(label)) > 0;
  }

  void deliver_event(std::string_view label, std::string_view event, std::string_view payload_json) override {
    deliveries.push_back({std::string(label), std::string(event), std::string(payload_json)});
  }

  void exit(int code) override { exit_code = code; }

  struct Op {
    std::string label;
    WindowOp op;
    bool operator==(const Op&) const = default;
  };
  struct Size {
    std::string label;
    double width;
    double height;
  };

  std::map<std::string, FakeWindow> windows;
  std::vector<Op> ops;
  std::vector<Size> sizes;
  std::vector<Delivery> deliveries;
  std::optional<int> exit_code;

 private:
  std::function<void()> take() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return {};
    auto task = std::move(queue_.front());
    queue_.pop_front();
    return task;
  }

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};

class FakeOpener : public Opener {
 public:
  Status open(std::string_view target) override {
    opened.emplace_back(target);
    if (failure) return Error{*failure};
    return Status{};
  }
  Status reveal(const std::filesystem::path& path) override {
    revealed.push_back(path);
    return Status{};
  }
  std::vector<std::string> opened;
  std::vector<std::filesystem::path> revealed;
  std::optional<std::string> failure;  // the error every open gives
};

struct FakeApp {
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
  AppHandle app = std::make_shared<App>(shell, opener, 2);
};

} // namespace pivra::test

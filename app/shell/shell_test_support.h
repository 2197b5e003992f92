/*
 * Calls on the window shell change plain public members and are mostly appended to lists, so a
 * test sets the state, runs the code and compares the lists. The task queue alone is behind a
 * mutex: other threads may post to it, while the test's thread drains it with run_pending or
 * run_until and so plays the windowing thread. FakeApp joins both fakes to a real App, and
 * call_sync and call_async send a command through the normal dispatch and hand back its reply.
 */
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
#include "app/shell/dispatch.h"
#include "app/shell/opener.h"
#include "app/shell/window_shell.h"

namespace pivra::test {

// Comparable as a whole, so a test can check the full list of deliveries, order included, in one
// expectation.
struct Delivery {
  std::string label;
  std::string event;
  std::string payload;
  bool operator==(const Delivery&) const = default;
};

struct FakeWindow {
  // A window starts out existing but hidden, neither minimised nor maximised.
  WindowStatus status{true, false, false, false};
  bool maximizes_when_shown = false;
  bool activates_when_shown = false;  // the desktop makes it the foreground window
};

class FakeShell : public WindowShell {
 public:
  FakeShell() {
    // These four windows exist from the start; a test erases one to try the case of a missing
    // window.
    for (const char* label : {"island", "settings", "tray-menu", "draw"}) windows[label] = FakeWindow{};
  }

  void post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    // Wakes a run_until that is waiting for work on the test's thread.
    posted_.notify_all();
  }

  // Runs what is queued, including tasks queued while running.
  void run_pending() {
    while (auto task = take()) task();
  }

  // Runs queued tasks as they come until `done` holds or `limit` passes (a generous limit: the work
  // runs on other threads of a machine that may be busy).
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    // Fixed once for the whole call, so the waits for several tasks share one limit and do not add
    // up.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        // The predicate is tested before waiting, so a task already queued is taken at once. On a
        // timeout `done` is asked one last time, since the condition may have come true without a
        // task being posted.
        if (!posted_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) return done();
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      // Run outside the lock, because the task may call post itself and std::mutex cannot be
      // locked twice by one thread.
      task();
    }
    return true;
  }

  std::vector<std::string> window_labels() const override {
    std::vector<std::string> labels;
    // The map is ordered by key, so the labels come out sorted: draw, island, settings, tray-menu.
    for (const auto& [label, window] : windows) labels.push_back(label);
    return labels;
  }

  WindowStatus window_status(std::string_view label) const override {
    auto found = windows.find(std::string(label));
    // An unknown label gives a default status, whose `exists` is false.
    if (found == windows.end()) return {};
    return found->second.status;
  }

  bool window_op(std::string_view label, WindowOp op) override {
    // Recorded before the lookup, so an operation on a missing window still appears in `ops`
    // although the call returns false.
    ops.push_back({std::string(label), op});
    auto found = windows.find(std::string(label));
    if (found == windows.end()) return false;
    FakeWindow& window = found->second;
    switch (op) {
      case WindowOp::show:
        window.status.visible = true;
        // The change happens during the show, so a status read before it and one read after it
        // differ, which is what show_settings_window looks for.
        if (window.maximizes_when_shown) window.status.maximized = true;
        // A window without an entry in native_ids makes the foreground 0.
        if (window.activates_when_shown) foreground = native_window(label);
        break;
      case WindowOp::hide: window.status.visible = false; break;
      case WindowOp::unminimize: window.status.minimized = false; break;
      case WindowOp::unmaximize: window.status.maximized = false; break;
      // The erased entry is what `window` refers to, so nothing may use that reference after this
      // case.
      case WindowOp::close: windows.erase(found); break;
      // These change no state; `ops` is the one place where they can be seen.
      case WindowOp::focus:
      case WindowOp::center:
      case WindowOp::raise: break;
    }
    return true;
  }

  bool set_window_size(std::string_view label, double width, double height) override {
    // Recorded but not applied: window_outer_size goes on giving outer_size whatever is asked for
    // here.
    sizes.push_back({std::string(label), width, height});
    return windows.count(std::string(label)) > 0;
  }

  void deliver_event(std::string_view label, std::string_view event, std::string_view payload_json) override {
    // The views are copied into strings, since a test reads them long after the call.
    deliveries.push_back({std::string(label), std::string(event), std::string(payload_json)});
  }

  // Keeps the code and returns, so the test goes on and can check it.
  void exit(int code) override { exit_code = code; }

  std::optional<std::vector<Monitor>> monitors(std::string_view label) const override {
    // A missing window gives nullopt, and so does an existing one when a test resets monitor_list;
    // an empty list is a different answer.
    if (!windows.count(std::string(label))) return std::nullopt;
    return monitor_list;
  }
  std::optional<Monitor> primary_monitor(std::string_view) const override { return primary; }
  std::optional<Monitor> monitor_at(std::int32_t x, std::int32_t y) const override {
    if (!monitor_list) return std::nullopt;
    // The first match wins, so the order of monitor_list decides where areas overlap. A point
    // outside every area gives nullopt, which sends a caller to its fallback.
    for (const Monitor& m : *monitor_list) {
      if (rect_contains(m.area, ScreenPoint{x, y})) return m;
    }
    return std::nullopt;
  }
  bool set_window_position(std::string_view label, std::int32_t x, std::int32_t y) override {
    // The request is listed even for a missing window, and outer_position is left as it was.
    positions.push_back({std::string(label), x, y});
    return windows.count(std::string(label)) > 0;
  }
  bool set_window_physical_size(std::string_view label, std::uint32_t width, std::uint32_t height) override {
    physical_sizes.push_back({std::string(label), width, height});
    return windows.count(std::string(label)) > 0;
  }
  std::optional<ScreenSize> window_outer_size(std::string_view label) const override {
    if (!windows.count(std::string(label))) return std::nullopt;
    return outer_size;
  }
  std::optional<ScreenPoint> window_outer_position(std::string_view label) const override {
    if (!windows.count(std::string(label))) return std::nullopt;
    return outer_position;
  }
  std::optional<Monitor> current_monitor(std::string_view label) const override {
    if (!windows.count(std::string(label))) return std::nullopt;
    // A window that exists but was given no monitor also gives nullopt, so a test has to fill
    // window_monitors to get one.
    auto found = window_monitors.find(std::string(label));
    if (found == window_monitors.end()) return std::nullopt;
    return found->second;
  }
  bool set_window_focusable(std::string_view label, bool focusable) override {
    focusable_changes.push_back({std::string(label), focusable});
    return windows.count(std::string(label)) > 0;
  }
  bool set_click_through(std::string_view label, bool through) override {
    click_through_changes.push_back({std::string(label), through});
    return windows.count(std::string(label)) > 0;
  }
  bool set_visible_shape(std::string_view label, std::optional<VisibleShape> shape) override {
    // Only the last request is kept. An entry holding nullopt means that no shape was asked for
    // explicitly, while a label without an entry was never set at all.
    visible_shapes[std::string(label)] = shape;
    return windows.count(std::string(label)) > 0;
  }
  NativeWindowId native_window(std::string_view label) const override {
    auto found = native_ids.find(std::string(label));
    return found == native_ids.end() ? 0 : found->second;
  }
  NativeWindowId foreground_window() const override { return foreground; }
  bool activate_window(NativeWindowId window) override {
    activated.push_back(window);
    // Takes effect at once and for any id, without checking that it belongs to one of the windows.
    foreground = window;
    return true;
  }
  Status create_tray_icon(const TrayIconOptions& options, TrayIconHandler handler) override {
    // Tested before anything is stored, so after a failure tray_options and tray_handler are as
    // they were.
    if (tray_failure) return Error{*tray_failure};
    tray_options = options;
    tray_handler = std::move(handler);
    return Status{};
  }

  bool set_file_drop_target(std::string_view label, std::shared_ptr<FileDropTarget> target) override {
    // Unlike the size and position calls, a missing window leaves no trace here.
    if (!windows.count(std::string(label))) return false;
    drop_targets[std::string(label)] = std::move(target);
    return true;
  }
  Result<DragStart> begin_file_drag(std::string_view label, std::vector<DragTarget> targets,
                                    FileDragEnded ended) override {
    // A set failure wins over the button check, and neither outcome is listed in `drags`. A
    // started drag keeps its `ended` callback there; the fake does not call it, so the test
    // decides when the drag is over.
    if (drag_failure) return Error{*drag_failure};
    if (!button_held) return DragStart::no_button;
    drags.push_back({std::string(label), std::move(targets), std::move(ended)});
    return DragStart::started;
  }

  struct StartedDrag {
    std::string label;
    std::vector<DragTarget> targets;
    FileDragEnded ended;
  };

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
  struct Position {
    std::string label;
    std::int32_t x;
    std::int32_t y;
    bool operator==(const Position&) const = default;
  };
  struct PhysicalSize {
    std::string label;
    std::uint32_t width;
    std::uint32_t height;
    bool operator==(const PhysicalSize&) const = default;
  };
  struct Focusable {
    std::string label;
    bool focusable;
    bool operator==(const Focusable&) const = default;
  };
  struct ClickThrough {
    std::string label;
    bool through;
    bool operator==(const ClickThrough&) const = default;
  };

  std::map<std::string, FakeWindow> windows;
  std::vector<Op> ops;
  std::vector<Size> sizes;
  std::vector<Delivery> deliveries;
  // Empty until exit is called, which tells no exit apart from an exit with 0.
  std::optional<int> exit_code;

  // Starts as a list without monitors, so monitor_at finds nothing until a test adds some.
  std::optional<std::vector<Monitor>> monitor_list = std::vector<Monitor>{};
  std::optional<Monitor> primary;
  std::vector<Position> positions;
  std::vector<PhysicalSize> physical_sizes;
  ScreenSize outer_size{268, 300};
  ScreenPoint outer_position{0, 0};
  std::map<std::string, Monitor> window_monitors;  // what current_monitor gives per window
  std::vector<Focusable> focusable_changes;
  std::vector<ClickThrough> click_through_changes;
  std::map<std::string, std::optional<VisibleShape>> visible_shapes;  // the last shape asked for per window
  // The island alone has an id by default; the other windows give 0.
  std::map<std::string, NativeWindowId> native_ids{{"island", 7}};
  NativeWindowId foreground = 0;
  std::vector<NativeWindowId> activated;
  std::optional<std::string> tray_failure;  // the error creating the tray icon gives
  std::optional<TrayIconOptions> tray_options;
  TrayIconHandler tray_handler;
  std::map<std::string, std::shared_ptr<FileDropTarget>> drop_targets;
  std::vector<StartedDrag> drags;
  bool button_held = true;                  // the pointer's state when a drag is asked for
  std::optional<std::string> drag_failure;  // the error starting a drag gives

 private:
  std::function<void()> take() {
    // The lock covers only the removal; run_pending calls the task after it is released. An empty
    // function tells run_pending that the queue is drained.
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
    // Listed before the failure is looked at, so a test sees the attempt even when the open gives
    // an error.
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

// Members are initialised in the order they are declared, so the shell and the opener have to
// stand before the app that is built from them.
struct FakeApp {
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
  AppHandle app = std::make_shared<App>(shell, opener, 2);
};

// Runs a synchronous command as a page of `window` would and gives its reply.
inline CommandResult call_sync(const AppHandle& app, const CommandTable& table, const std::string& name,
                               nlohmann::ordered_json args = nlohmann::ordered_json::object(),
                               const std::string& window = "island") {
  std::optional<CommandResult> reply;
  // There is no wait here: the reply has to arrive before invoke_handler returns. An unknown name
  // and a command that did not reply end in the same failure.
  bool found = invoke_handler(app, table, name, std::move(args), window, [&](CommandResult r) { reply = std::move(r); });
  if (!found || !reply) return command_failed("test: no reply from " + name);
  return std::move(*reply);
}

// Runs an asynchronous command as a page of `window` would and waits for its
// reply, running what the command posts to the windowing thread meanwhile.
inline CommandResult call_async(FakeApp& fake, const CommandTable& table, const std::string& name,
                                nlohmann::ordered_json args = nlohmann::ordered_json::object(),
                                const std::string& window = "island") {
  std::optional<CommandResult> reply;
  if (!invoke_handler(fake.app, table, name, std::move(args), window, [&](CommandResult r) { reply = std::move(r); })) {
    return command_failed("test: no command " + name);
  }
  // The reply is looked at between posted tasks and once more when the 60 seconds are over, so a
  // command that never answers fails the test instead of hanging it.
  fake.shell->run_until([&] { return reply.has_value(); }, std::chrono::seconds(60));
  if (!reply) return command_failed("test: no reply from " + name);
  return std::move(*reply);
}

} // namespace pivra::test

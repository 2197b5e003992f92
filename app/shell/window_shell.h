#pragma once
// The windowing platform as the shell's own logic sees it: a thread that owns
// every window, the windows by label, the pages inside them, the monitors and
// the tray icon. The Linux implementation is GTK with WebKit on X11; tests use
// an in-memory fake.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/file_drag.h"
#include "app/shell/screen.h"
#include "app/shell/tray_icon_event.h"
#include "core/base/result.h"

namespace pivra {

struct WindowStatus {
  bool exists = false;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
};

// Best-effort operations on one window; a failure counts as a negative answer.
// `raise` puts the window above the others without activating it.
enum class WindowOp { show, hide, focus, unminimize, unmaximize, center, close, raise };

// A top-level window of the desktop, ours or another program's; 0 is none.
using NativeWindowId = std::uint64_t;

// The part of a window that shows, in logical pixels of the window: a
// rectangle with rounded corners (radii clockwise from the top left).
struct VisibleShape {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double radii[4] = {0, 0, 0, 0};
  bool operator==(const VisibleShape&) const = default;
};

struct TrayIconOptions {
  std::string id;
  std::string tooltip;
  bool with_default_icon = true;  // the application's default window icon, when there is one
};
using TrayIconHandler = std::function<void(const TrayIconEvent& event)>;

class WindowShell {
 public:
  virtual ~WindowShell() = default;

  // Queues `task` to run on the windowing thread, after what is already
  // queued; callable from any thread, that one included.
  virtual void post(std::function<void()> task) = 0;

  // The rest runs on the windowing thread only.
  virtual std::vector<std::string> window_labels() const = 0;
  virtual WindowStatus window_status(std::string_view label) const = 0;
  virtual bool window_op(std::string_view label, WindowOp op) = 0;
  // Logical pixels.
  virtual bool set_window_size(std::string_view label, double width, double height) = 0;
  // Hands one event to the page of the window; the page's listeners of that
  // name receive the payload.
  virtual void deliver_event(std::string_view label, std::string_view event, std::string_view payload_json) = 0;
  // Ends the event loop; the process then exits with `code`.
  virtual void exit(int code) = 0;

  // Monitors, physical pixels. The list is nothing when it cannot be read
  // (or the window does not exist); the primary is nothing when the desktop
  // names none.
  virtual std::optional<std::vector<Monitor>> monitors(std::string_view label) const = 0;
  virtual std::optional<Monitor> primary_monitor(std::string_view label) const = 0;
  virtual std::optional<Monitor> monitor_at(std::int32_t x, std::int32_t y) const = 0;
  // Placement of a window in physical pixels; the outer size includes a frame.
  virtual bool set_window_position(std::string_view label, std::int32_t x, std::int32_t y) = 0;
  virtual bool set_window_physical_size(std::string_view label, std::uint32_t width, std::uint32_t height) = 0;
  virtual std::optional<ScreenSize> window_outer_size(std::string_view label) const = 0;
  virtual std::optional<ScreenPoint> window_outer_position(std::string_view label) const = 0;
  // The monitor that holds the window's centre; nothing without the window
  // or when no monitor holds it.
  virtual std::optional<Monitor> current_monitor(std::string_view label) const = 0;

  // Focus. A window that is not focusable is shown and clicked without ever
  // becoming the active window.
  virtual bool set_window_focusable(std::string_view label, bool focusable) = 0;
  // A click-through window takes no pointer input: clicks reach the windows
  // beneath it.
  virtual bool set_click_through(std::string_view label, bool through) = 0;
  // Cuts the window to `shape` (no shape: its whole area again), so that
  // nothing but the shape's pixels show: without a compositing manager the
  // transparent pixels of a window would show black, and with one the
  // web view would keep showing what its page no longer draws there.
  virtual bool set_visible_shape(std::string_view label, std::optional<VisibleShape> shape) = 0;
  virtual NativeWindowId native_window(std::string_view label) const = 0;
  virtual NativeWindowId foreground_window() const = 0;
  virtual bool activate_window(NativeWindowId window) = 0;

  // Drags of files over the window go to `target` from now on (one target
  // per window; a second call replaces the first). False when there is no
  // such window.
  virtual bool set_file_drop_target(std::string_view label, std::shared_ptr<FileDropTarget> target) = 0;
  // Starts dragging `targets` out of the window as a copy, when the pointer
  // holds its left or right button (else no_button and nothing starts).
  // `ended` is called once when the drag is over, never before this returns.
  // An error is one sentence.
  virtual Result<DragStart> begin_file_drag(std::string_view label, std::vector<DragTarget> targets,
                                            FileDragEnded ended) = 0;

  // The notification-area icon; `handler` runs on the windowing thread.
  // An error when no icon could be made.
  virtual Status create_tray_icon(const TrayIconOptions& options, TrayIconHandler handler) = 0;
};

} // namespace pivra

#pragma once
// The windowing platform as the shell's own logic sees it: a thread that owns
// every window, the windows by label, and the pages inside them. The Linux
// implementation is GTK with WebKit; tests use an in-memory fake.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pivra {

struct WindowStatus {
  bool exists = false;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
};

// Best-effort operations on one window; a failure counts as a negative answer.
enum class WindowOp { show, hide, focus, unminimize, unmaximize, center, close };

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
};

} // namespace pivra

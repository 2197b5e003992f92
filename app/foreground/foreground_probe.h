#pragma once
// What the desktop says about the application in front (its window and
// process), behind a small interface: the X11 implementation asks the X
// server and /proc, the fake in fake_foreground_probe.h answers from tables. Every answer may be "nothing":
// no display, no window manager, a window or process that has gone.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pivra {

struct WindowFacts {
  std::optional<std::uint32_t> pid;  // nothing when neither the window nor the server knows it
  std::string title;                 // as the window has it, empty when it has none
};

class ForegroundProbe {
 public:
  virtual ~ForegroundProbe() = default;

  // The window the user is working in.
  virtual std::optional<std::uint64_t> active_window() = 0;
  // Nothing when the window no longer exists.
  virtual std::optional<WindowFacts> window_facts(std::uint64_t window) = 0;
  // Direct children, bottom to top; empty when the window has gone.
  virtual std::vector<std::uint64_t> child_windows(std::uint64_t window) = 0;
  // The full path of the process's program file.
  virtual std::optional<std::string> process_image_path(std::uint32_t pid) = 0;
};

} // namespace pivra

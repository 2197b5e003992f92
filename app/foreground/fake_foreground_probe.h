#pragma once
// An in-memory desktop for tests of features that ask which application is
// in front: set the active window, its facts and the processes' programs.

#include <map>

#include "app/foreground/foreground_probe.h"

namespace pivra {

class FakeForegroundProbe final : public ForegroundProbe {
 public:
  struct Window {
    WindowFacts facts;
    std::vector<std::uint64_t> children;
  };

  std::optional<std::uint64_t> active;
  std::map<std::uint64_t, Window> windows;       // a window not here is gone
  std::map<std::uint32_t, std::string> programs;  // a pid not here cannot be read

  // Shows the window `window` of process `pid` running `exe` in front.
  void show(std::uint64_t window, std::uint32_t pid, std::string exe, std::string title) {
    windows[window] = Window{WindowFacts{pid, std::move(title)}, {}};
    programs[pid] = std::move(exe);
    active = window;
  }

  std::optional<std::uint64_t> active_window() override { return active; }
  std::optional<WindowFacts> window_facts(std::uint64_t window) override {
    auto found = windows.find(window);
    if (found == windows.end()) return std::nullopt;
    return found->second.facts;
  }
  std::vector<std::uint64_t> child_windows(std::uint64_t window) override {
    auto found = windows.find(window);
    return found == windows.end() ? std::vector<std::uint64_t>{} : found->second.children;
  }
  std::optional<std::string> process_image_path(std::uint32_t pid) override {
    auto found = programs.find(pid);
    if (found == programs.end()) return std::nullopt;
    return found->second;
  }
};

} // namespace pivra

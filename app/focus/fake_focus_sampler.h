#pragma once
// An in-memory desktop for tests of the focus tracker: set what is in front
// and the idle time; minimised windows are listed.

#include <map>
#include <vector>

#include "app/focus/focus_sampler.h"

namespace pivra {

class FakeFocusSampler final : public FocusSampler {
 public:
  std::optional<ForegroundApp> front;
  std::uint64_t idle = 0;
  std::vector<std::uint64_t> minimised;
  std::map<std::string, std::string> names;  // by program file; else the file's own name
  int display_name_calls = 0;
  int samples = 0;  // calls of foreground(): one a pass

  void show(std::uint64_t window, std::string exe, std::string title) {
    front = ForegroundApp{std::move(exe), std::move(title), window, 100};
  }

  std::optional<ForegroundApp> foreground() override {
    ++samples;
    return front;
  }
  std::uint64_t idle_ms() override { return idle; }
  void minimise(std::uint64_t window) override {
    minimised.push_back(window);
    if (front && front->window == window) front.reset();
  }
  std::string display_name(const std::string& exe) override {
    ++display_name_calls;
    auto found = names.find(exe);
    if (found != names.end()) return found->second;
    return exe.substr(exe.find_last_of('/') + 1);
  }
};

} // namespace pivra

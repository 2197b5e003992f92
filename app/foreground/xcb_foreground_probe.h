#pragma once
// The foreground probe on X11: EWMH properties read over the calling thread's
// own XCB connection, the X-Resource extension for windows that do not give
// their process id, and /proc. Keeps no state: one probe may serve every
// thread at once.

#include "app/foreground/foreground_probe.h"

namespace pivra {

class XcbForegroundProbe final : public ForegroundProbe {
 public:
  std::optional<std::uint64_t> active_window() override;
  std::optional<WindowFacts> window_facts(std::uint64_t window) override;
  std::vector<std::uint64_t> child_windows(std::uint64_t window) override;
  std::optional<std::string> process_image_path(std::uint32_t pid) override;
};

} // namespace pivra

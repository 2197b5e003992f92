#pragma once
// The focus tracker's desktop on X11, over the calling thread's own XCB
// connection: the foreground application (EWMH), the idle time from the
// screen-saver extension (without it nobody is ever idle) and minimising
// through the ICCCM iconify request (which needs a window manager).

#include "app/focus/focus_sampler.h"

namespace pivra {

class X11FocusSampler final : public FocusSampler {
 public:
  std::optional<ForegroundApp> foreground() override;
  std::uint64_t idle_ms() override;
  void minimise(std::uint64_t window) override;
  std::string display_name(const std::string& exe) override;
};

} // namespace pivra

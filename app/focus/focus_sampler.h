#pragma once
// What the focus tracker asks of the desktop once a second, behind a small
// interface: the X11 sampler (x11_focus_sampler.h) and the in-memory fake
// (fake_focus_sampler.h). Used only from the tracker's own thread.

#include <cstdint>
#include <optional>
#include <string>

#include "app/foreground/foreground_app.h"

namespace pivra {

class FocusSampler {
 public:
  virtual ~FocusSampler() = default;

  // The application in front, or none.
  virtual std::optional<ForegroundApp> foreground() = 0;
  // Milliseconds since the user last touched keyboard or mouse; 0 when that
  // cannot be known.
  virtual std::uint64_t idle_ms() = 0;
  // Asks for `window` to be minimised; a failure changes nothing.
  virtual void minimise(std::uint64_t window) = 0;
  // The name to show for a program file (app_display_name).
  virtual std::string display_name(const std::string& exe) = 0;
};

} // namespace pivra

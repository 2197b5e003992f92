#pragma once
// Reading a rectangle of the screen, as the drawing copy needs it.

#include "app/png/pixel_buffer.h"
#include "app/shell/screen.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kScreenUnreadable = "couldn't read the screen";

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  // The rectangle's pixels, opaque RGBA with the top row first; the error
  // is kScreenUnreadable.
  virtual Result<PixelBuffer> capture(const ScreenRect& rect) = 0;
};

} // namespace pivra

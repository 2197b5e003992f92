#pragma once
// The screen of the X display named by DISPLAY, read from the root window
// on a connection of each capture's own.

#include "app/drawing/screen_capture.h"

namespace pivra {

class X11ScreenCapture : public ScreenCapture {
 public:
  Result<PixelBuffer> capture(const ScreenRect& rect) override;
};

} // namespace pivra

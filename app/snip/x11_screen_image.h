#pragma once
// Pixels of the screen, read from the root window of an XCB connection.

#include <cstdint>

#include "app/platform/xcb_connection.h"
#include "app/png/pixel_buffer.h"
#include "core/base/result.h"

namespace pivra {

// A rectangle of the root window, in its pixels; sizes may come out of
// arithmetic below zero before clamping.
struct RootRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const RootRect&) const = default;
};

// The part of `rect` on the screen (nothing of it may be off the root
// window, or the server refuses the read); empty when none is.
RootRect clamp_to_screen(RootRect rect, std::int32_t screen_width, std::int32_t screen_height);

// The opaque pixels of `rect` of the root window, clamped to the screen
// first. An error for a rectangle wholly off the screen, a pixel format other
// than 24 or 32 bits per pixel, or a refused read.
Result<PixelBuffer> read_screen_rectangle(XcbConnection& x, RootRect rect);

} // namespace pivra

#pragma once
// Lays the page's drawing over a screen capture.

#include "app/png/pixel_buffer.h"

namespace pivra {

// Blends `drawing` (straight alpha, any size) into `capture` in place: each
// capture pixel takes the drawing pixel at the same relative place (nearest
// neighbour, rounding down); a drawn pixel makes it opaque. A drawing with
// no pixels, or fewer bytes than its size says, changes nothing.
void composite_drawing(PixelBuffer& capture, const PixelBuffer& drawing);

} // namespace pivra

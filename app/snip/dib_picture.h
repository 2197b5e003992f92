#pragma once
// Device-independent bitmaps (a BITMAPINFOHEADER or larger, optional colour
// masks, then the pixel rows) as pixel buffers. Only plain 24- and 32-bit
// bitmaps are read; the header comes from another program, so every size in
// it is checked in 64-bit arithmetic before anything is allocated or read.

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/png/pixel_buffer.h"

namespace pivra {

// Larger pictures in either direction are refused before any allocation.
inline constexpr std::int64_t kMaxDibSide = 16384;

// Nothing for a short block, another depth or compression, a side of 0 or
// over kMaxDibSide, or rows that do not fit in the block. Blue-green-red
// pixels become red-green-blue-alpha with the top row first; a 32-bit
// picture whose alpha bytes are all 0 is taken as opaque.
std::optional<PixelBuffer> pixels_from_dib(std::string_view dib);

} // namespace pivra

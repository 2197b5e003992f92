#pragma once

#include <cstdint>
#include <string>

namespace pivra {

// A picture in memory: width × height pixels, rows from the top, each pixel
// four bytes red, green, blue, alpha (255 opaque), rows without gaps.
struct PixelBuffer {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string pixels;

  bool operator==(const PixelBuffer&) const = default;
};

} // namespace pivra

#pragma once
// Reading QR codes off a snip: the picture laid over white as grey, searched
// as it is and, only when that finds nothing, inverted (light codes on a dark
// background). The first code that holds non-empty UTF-8 text wins.

#include <cstdint>
#include <optional>
#include <string>

#include "app/png/pixel_buffer.h"

namespace pivra {

struct GreyPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string pixels;  // one byte a pixel, 0 black to 255 white
};

// Each pixel's luma laid over white by its alpha: transparent becomes white.
GreyPicture grey_over_white(const PixelBuffer& picture);

// The text of the first readable QR code, or nothing. A code whose payload
// is not UTF-8, holds a NUL, or is empty, is passed over.
std::optional<std::string> read_qr_text(const PixelBuffer& picture);

} // namespace pivra

#pragma once
// A picture on the clipboard the way other programs paste pictures: as the
// PNG file and as a BMP file.

#include <string>
#include <string_view>

#include "app/clipboard/clipboard.h"
#include "app/png/pixel_buffer.h"
#include "core/base/result.h"

namespace pivra {

// The 32-bit device-independent bitmap of `picture`: a 40-byte header with a
// positive height (rows from the bottom up), then each pixel as blue, green,
// red and 255.
std::string opaque_dib(const PixelBuffer& picture);

// Offers image/png (`png`, the same picture encoded) and image/bmp (the
// bitmap of `picture` behind a BMP file header). An error is one sentence.
Status copy_image_to_clipboard(Clipboard& clipboard, const PixelBuffer& picture, std::string png);

} // namespace pivra

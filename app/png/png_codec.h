#pragma once
// PNG files to and from pixel buffers. Neither function reports why it gave
// nothing: every caller words its own failure. Any thread may call them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/png/pixel_buffer.h"

namespace pivra {

// The decoded picture may take at most this many bytes; larger ones give nothing.
inline constexpr std::size_t kPngDecodeLimit = 64u * 1024u * 1024u;

// An 8-bit RGBA PNG holding only IHDR, IDAT and IEND, rows filtered
// adaptively (never with None), deflate level 6. Nothing for an empty
// picture or a pixel string of the wrong length.
std::optional<std::string> encode_png(const PixelBuffer& picture);

// Any standard PNG (palette, grey, 16-bit, transparency, interlaced; the
// first frame of an animation) as 8-bit RGBA. Nothing for bytes that are not
// a whole PNG or a picture over `limit` bytes once decoded.
std::optional<PixelBuffer> decode_png_rgba(std::string_view bytes, std::size_t limit = kPngDecodeLimit);

} // namespace pivra

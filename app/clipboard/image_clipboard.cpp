/*
 * Offers a picture to other programs in two encodings at once, PNG bytes the caller already has
 * and a BMP built here from the raw pixels. The pixels become a bitmap with little-endian header
 * fields, which bmp_file_from_dib wraps into a file.
 */
#include "app/clipboard/image_clipboard.h"

#include <cstdint>

#include "app/clipboard/bmp_file.h"
#include "app/clipboard/clipboard_targets.h"

namespace pivra {
namespace {

void put_u32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void put_u16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

} // namespace

std::string opaque_dib(const PixelBuffer& picture) {
  // Widened to 64 bits before multiplying. A 3 by 2 picture gives rows of 12 bytes, 24 image bytes
  // and a 64-byte result.
  const std::uint64_t row_bytes = std::uint64_t{picture.width} * 4;
  const std::uint64_t image_bytes = row_bytes * picture.height;
  std::string dib;
  dib.reserve(40 + image_bytes);
  put_u32(dib, 40);
  put_u32(dib, picture.width);
  put_u32(dib, picture.height);
  put_u16(dib, 1);   // planes
  put_u16(dib, 32);  // bits per pixel
  put_u32(dib, 0);   // BI_RGB
  put_u32(dib, static_cast<std::uint32_t>(image_bytes));
  for (int i = 0; i < 4; ++i) put_u32(dib, 0);
  dib.resize(40 + image_bytes);
  char* out = dib.data() + 40;
  // Counting down inside the condition ends the unsigned loop after row 0 and skips a height of 0.
  for (std::uint64_t y = picture.height; y-- > 0;) {
    const char* row = picture.pixels.data() + y * row_bytes;
    for (std::uint64_t x = 0; x < picture.width; ++x, out += 4) {
      out[0] = row[x * 4 + 2];
      out[1] = row[x * 4 + 1];
      out[2] = row[x * 4 + 0];
      out[3] = static_cast<char>(0xFF);
    }
  }
  return dib;
}

Status copy_image_to_clipboard(Clipboard& clipboard, const PixelBuffer& picture, std::string png) {
  std::vector<ClipboardEntry> entries;
  entries.push_back({std::string(kPngTarget), std::move(png)});
  // Without a BMP the PNG is still offered alone.
  if (auto bmp = bmp_file_from_dib(opaque_dib(picture))) entries.push_back({std::string(kBmpTarget), std::move(*bmp)});
  return clipboard.offer(std::move(entries));
}

} // namespace pivra

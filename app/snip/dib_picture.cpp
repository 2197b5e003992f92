/*
 * Turns a bitmap block into top-down RGBA pixels in two stages. The header is checked first, down
 * to whether the rows it claims fit in the block; the copying loop then relies on those checks and
 * tests no bounds itself. Alpha is settled last, since it depends on the whole picture.
 */
#include "app/snip/dib_picture.h"

#include <cstdlib>

namespace pivra {
namespace {

// Little-endian: the bytes 18 00 give 24. The caller must know that `at + size` lies within the
// block.
std::uint64_t unsigned_at(std::string_view bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::int64_t signed32_at(std::string_view bytes, std::size_t at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(unsigned_at(bytes, at, 4)));
}

constexpr std::uint64_t kPlain = 0;
constexpr std::uint64_t kBitFields = 3;

} // namespace

std::optional<PixelBuffer> pixels_from_dib(std::string_view dib) {
  // 20 bytes reach just to the end of the compression field, the last one read here.
  if (dib.size() < 20) return std::nullopt;
  const std::uint64_t header = unsigned_at(dib, 0, 4);
  const std::int64_t width = signed32_at(dib, 4);
  const std::int64_t height = signed32_at(dib, 8);
  const std::uint64_t depth = unsigned_at(dib, 14, 2);
  const std::uint64_t compression = unsigned_at(dib, 16, 4);
  if (header < 40 || width < 1 || height == 0) return std::nullopt;
  if (depth != 32 && depth != 24) return std::nullopt;
  if (compression != kPlain && compression != kBitFields) return std::nullopt;
  const std::int64_t rows = height < 0 ? -height : height;  // 64-bit: INT32_MIN negates safely
  if (width > kMaxDibSide || rows > kMaxDibSide) return std::nullopt;

  // The masks follow only the short header; larger headers hold them inside.
  const std::uint64_t masks = compression == kBitFields && header == 40 ? 12 : 0;
  // Rows are padded to whole groups of 4 bytes: 2 pixels of 24 bits are 48 bits, (48 + 31) / 32 =
  // 2 groups, so 8 bytes.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * depth + 31) / 32 * 4;
  const std::uint64_t first_row = header + masks;
  // The sum cannot wrap: the header is below 2^32, and the rows take at most 65,536 × 16,384 =
  // 2^30 bytes.
  if (first_row + stride * static_cast<std::uint64_t>(rows) > dib.size()) return std::nullopt;

  const std::size_t bytes_per_pixel = depth / 8;
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(rows);
  PixelBuffer picture;
  picture.width = static_cast<std::uint32_t>(w);
  picture.height = static_cast<std::uint32_t>(h);
  picture.pixels.resize(w * h * 4);
  bool any_alpha = false;
  char* out = picture.pixels.data();
  for (std::size_t r = 0; r < h; ++r) {
    // A positive height means the bottom row is stored first: of 2 rows, output row 0 is stored
    // row 1.
    const std::size_t stored = height > 0 ? h - 1 - r : r;
    const char* in = dib.data() + first_row + stored * stride;
    for (std::size_t x = 0; x < w; ++x, in += bytes_per_pixel, out += 4) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = depth == 32 ? in[3] : static_cast<char>(0xFF);
      any_alpha = any_alpha || (depth == 32 && in[3] != 0);
    }
  }
  // One nonzero alpha byte anywhere keeps them all as stored, zeros included.
  if (depth == 32 && !any_alpha) {
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = static_cast<char>(0xFF);
  }
  return picture;
}

} // namespace pivra

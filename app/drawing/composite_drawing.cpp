/*
 * Scales the drawing to the capture's size by nearest neighbour and blends it in pixel by pixel,
 * after checking that both buffers hold the bytes their sizes promise.
 */
#include "app/drawing/composite_drawing.h"

#include <cstdint>
#include <vector>

namespace pivra {
namespace {

// Weighted mean of one channel; adding 127, half of 255, rounds it. Under 100, over 200, alpha 128
// gives (12700 + 25600 + 127) / 255 = 150.
std::uint8_t blend(std::uint32_t under, std::uint32_t over, std::uint32_t alpha) {
  return static_cast<std::uint8_t>((under * (255 - alpha) + over * alpha + 127) / 255);
}

} // namespace

void composite_drawing(PixelBuffer& capture, const PixelBuffer& drawing) {
  const std::uint64_t w = drawing.width;
  const std::uint64_t h = drawing.height;
  if (w == 0 || h == 0 || drawing.pixels.size() < w * h * 4) return;
  const std::uint64_t W = capture.width;
  const std::uint64_t H = capture.height;
  if (capture.pixels.size() < W * H * 4) return;
  // The drawing column of every capture column, worked out once.
  std::vector<std::uint32_t> columns(W);
  // X < W keeps the result below w. A drawing 2 wide over a capture 4 wide gives columns 0, 0, 1,
  // 1.
  for (std::uint64_t X = 0; X < W; ++X) columns[X] = static_cast<std::uint32_t>(X * w / W);
  auto* out = reinterpret_cast<std::uint8_t*>(capture.pixels.data());
  const auto* in = reinterpret_cast<const std::uint8_t*>(drawing.pixels.data());
  for (std::uint64_t Y = 0; Y < H; ++Y) {
    const std::uint8_t* row = in + (Y * h / H) * w * 4;
    std::uint8_t* target = out + Y * W * 4;
    for (std::uint64_t X = 0; X < W; ++X, target += 4) {
      const std::uint8_t* source = row + std::uint64_t{columns[X]} * 4;
      const std::uint32_t alpha = source[3];
      if (alpha == 0) continue;
      target[0] = blend(target[0], source[0], alpha);
      target[1] = blend(target[1], source[1], alpha);
      target[2] = blend(target[2], source[2], alpha);
      target[3] = 255;
    }
  }
}

} // namespace pivra

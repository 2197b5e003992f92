/*
 * Draws the application's icon into a blue-green-red-alpha bitmap and converts such bitmaps to
 * RGBA. draw_app_icon sends its own drawing through the same conversion as other icon bitmaps, and
 * that is where the channel order changes.
 */
#include "app/web/window_icon.h"

#include <algorithm>
#include <cmath>

namespace pivra {
namespace {

// Each factor is widened before multiplying, so the product is not computed in int.
std::size_t pixel_bytes(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

struct Bgra {
  std::uint8_t b, g, r, a;
};

// Distance outside a rounded rectangle centred at (cx, cy); <= 0 inside.
double rounded_rect_distance(double x, double y, double cx, double cy, double half_w, double half_h, double radius) {
  // qx and qy measure from the inner box left after taking the radius off each side; beyond it on
  // both axes the distance to its corner counts, which rounds the corner.
  double qx = std::abs(x - cx) - (half_w - radius);
  double qy = std::abs(y - cy) - (half_h - radius);
  double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

std::uint8_t coverage(double distance) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(0.5 - distance, 0.0, 1.0) * 255));
}

IconBitmaps draw_island_icon(int size) {
  IconBitmaps bitmaps{size, size, std::vector<std::uint8_t>(pixel_bytes(size, size)), {}};
  const Bgra pill{0x16, 0x10, 0x10, 0};
  const Bgra accent{0xff, 0x7b, 0x8b, 0};
  const double s = size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double px = x + 0.5;
      double py = y + 0.5;
      // The radius equals half the height, so the ends are half circles; at size 32 the pill is
      // 29.44 wide and 14.08 high.
      double pill_distance = rounded_rect_distance(px, py, s / 2, s / 2, s * 0.46, s * 0.22, s * 0.22);
      double dot_distance = std::hypot(px - s * 0.68, py - s / 2) - s * 0.1;
      Bgra colour = dot_distance < 0.5 ? accent : pill;
      std::uint8_t alpha = coverage(pill_distance);
      std::uint8_t* p = &(*bitmaps.colour_bgra)[pixel_bytes(size, 1) * static_cast<std::size_t>(y) + 4 * static_cast<std::size_t>(x)];
      p[0] = colour.b;
      p[1] = colour.g;
      p[2] = colour.r;
      p[3] = alpha;
    }
  }
  return bitmaps;
}

}  // namespace

int large_icon_size(int system_metric) {
  return system_metric < 1 ? 32 : system_metric;
}

std::optional<RgbaImage> icon_image_from_bitmaps(const IconBitmaps& bitmaps) {
  if (!bitmaps.colour_bgra || bitmaps.width < 1 || bitmaps.height < 1) return std::nullopt;
  const std::size_t size = pixel_bytes(bitmaps.width, bitmaps.height);
  if (bitmaps.colour_bgra->size() < size) return std::nullopt;
  std::vector<std::uint8_t> pixels(bitmaps.colour_bgra->begin(), bitmaps.colour_bgra->begin() + static_cast<std::ptrdiff_t>(size));
  bool has_alpha = false;
  for (std::size_t i = 3; i < size; i += 4) has_alpha = has_alpha || pixels[i] != 0;
  if (!has_alpha) {
    if (bitmaps.mask_bgra.empty()) return std::nullopt;
    const std::size_t count = std::min(size, bitmaps.mask_bgra.size()) / 4;
    // The first byte of each mask pixel decides: 0 makes the pixel opaque, anything else
    // transparent. Pixels past the end of a short mask keep alpha 0.
    for (std::size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = bitmaps.mask_bgra[i * 4] == 0 ? 255 : 0;
  }
  for (std::size_t i = 0; i < size; i += 4) std::swap(pixels[i], pixels[i + 2]);
  return RgbaImage{bitmaps.width, bitmaps.height, std::move(pixels)};
}

std::optional<RgbaImage> draw_app_icon(int size) {
  if (size < 1) return std::nullopt;
  return icon_image_from_bitmaps(draw_island_icon(size));
}

std::optional<RgbaImage> load_default_window_icon() {
  // No desktop-wide large-icon metric exists here; the stand-in uses the fallback size.
  return draw_app_icon(large_icon_size(0));
}

}  // namespace pivra

#pragma once
// The default icon of the shell's windows.

#include <cstdint>
#include <optional>
#include <vector>

namespace pivra {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // rows from the top, four bytes per pixel: red, green, blue, alpha
};

// An icon's two bitmaps as a desktop hands them out: 32-bit blue-green-red-alpha pixels, top row
// first. No colour bitmap means a monochrome icon.
struct IconBitmaps {
  int width = 0;
  int height = 0;
  std::optional<std::vector<std::uint8_t>> colour_bgra;
  std::vector<std::uint8_t> mask_bgra;
};

// The system's large-icon metric, with anything below 1 taken as 32.
int large_icon_size(int system_metric);

// The icon as RGBA: an icon whose colour carries no alpha at all takes its alpha from the mask
// (opaque where the mask is clear). Nothing for a monochrome icon or short bitmaps.
std::optional<RgbaImage> icon_image_from_bitmaps(const IconBitmaps& bitmaps);

// The application's own icon, `size` pixels square. Linux has no executable icon resource, so
// the icon is drawn here (the island pill with its accent dot); the desktop entry's icon file is
// made from it too. Nothing on any failure.
std::optional<RgbaImage> draw_app_icon(int size);

// The application's own icon at the large-icon size.
std::optional<RgbaImage> load_default_window_icon();

}  // namespace pivra

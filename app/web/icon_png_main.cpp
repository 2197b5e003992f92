// pivra_icon_png <size> <file>: writes the application's icon, `size` pixels
// square, as a PNG file: the icon of the desktop entry that `make install`
// puts in the menu.
#include <charconv>
#include <fstream>
#include <iostream>
#include <string_view>

#include "app/png/png_codec.h"
#include "app/web/window_icon.h"

int main(int argc, char** argv) {
  int size = 0;
  const std::string_view size_text = argc == 3 ? argv[1] : "";
  const auto [end, error] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
  if (argc != 3 || error != std::errc() || end != size_text.data() + size_text.size() || size < 16 || size > 1024) {
    std::cerr << "usage: pivra_icon_png <size 16 to 1024> <file>\n";
    return 2;
  }
  const auto icon = pivra::draw_app_icon(size);
  std::optional<std::string> png;
  if (icon) {
    pivra::PixelBuffer picture{static_cast<std::uint32_t>(icon->width), static_cast<std::uint32_t>(icon->height),
                               std::string(icon->pixels.begin(), icon->pixels.end())};
    png = pivra::encode_png(picture);
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  if (png) out << *png;
  if (!png || !out.flush()) {
    std::cerr << "pivra_icon_png: could not write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}

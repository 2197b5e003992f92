#pragma once
// A QR code drawn as an SVG document. The encoder chooses the smallest
// symbol version and the segment modes for the given bytes; the picture is
// square, with a quiet zone of four modules on every side, every module a
// whole number of pixels.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pivra {

enum class QrLevel { low, medium };  // error correction L (about 7 %) and M (about 15 %)

struct QrSvgStyle {
  QrLevel level = QrLevel::medium;
  int min_module_pixels = 1;
  // The whole picture, quiet zone included, is at least this many pixels wide.
  int min_picture_pixels = 0;
  std::string_view dark = "#000";
  std::string_view light = "#fff";
};

// Nothing when no QR symbol can hold `bytes`.
std::optional<std::string> qr_svg(std::string_view bytes, const QrSvgStyle& style);

} // namespace pivra

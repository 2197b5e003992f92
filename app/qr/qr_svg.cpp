/*
 * Encodes bytes with libqrencode and draws the symbol as one SVG path over a light square.
 * qr_svg() gets the module matrix from encode(), picks a whole number of pixels per module, and
 * lets dark_runs() turn each row into rectangles. Path and view box count in modules; just the
 * width and height are in pixels.
 */
#include "app/qr/qr_svg.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace pivra {
namespace {

constexpr int kQuietModules = 4;

struct QrCodeFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
using QrCode = std::unique_ptr<QRcode, QrCodeFree>;

QrCode encode(std::string_view bytes, QrLevel level) {
  const QRecLevel ec = level == QrLevel::low ? QR_ECLEVEL_L : QR_ECLEVEL_M;
  // Text without NUL lets the encoder mix segment modes; bytes with NUL go
  // in one 8-bit segment.
  if (bytes.find('\0') == std::string_view::npos) {
    // A string_view need not end in NUL, which the C call relies on, hence the copy. Version 0
    // asks for the smallest symbol, and the final 1 keeps letter case.
    const std::string text(bytes);
    return QrCode(QRcode_encodeString(text.c_str(), 0, ec, QR_MODE_8, 1));
  }
  return QrCode(QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()),
                                  0, ec));
}

void append_number(std::string& out, int value) { out += std::to_string(value); }

// One path of horizontal runs of dark modules, in module units.
std::string dark_runs(const QRcode& code) {
  std::string path;
  const int width = code.width;
  for (int y = 0; y < width; ++y) {
    // The matrix is stored row by row, one byte per module, and the lowest bit says whether it is
    // dark.
    const unsigned char* row = code.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width;) {
      if ((row[x] & 1) == 0) {
        ++x;
        continue;
      }
      int run = 1;
      while (x + run < width && (row[x + run] & 1) != 0) ++run;
      // Seven dark modules from the top left corner give "M4 4h7v1h-7z": moved by the quiet zone,
      // 7 wide and 1 high.
      path += 'M';
      append_number(path, x + kQuietModules);
      path += ' ';
      append_number(path, y + kQuietModules);
      path += 'h';
      append_number(path, run);
      path += "v1h-";
      append_number(path, run);
      path += 'z';
      x += run;
    }
  }
  return path;
}

} // namespace

std::optional<std::string> qr_svg(std::string_view bytes, const QrSvgStyle& style) {
  QrCode code = encode(bytes, style.level);
  if (!code) return std::nullopt;

  const int modules = code->width + 2 * kQuietModules;
  int module_pixels = std::max(1, style.min_module_pixels);
  // Rounds up to reach the minimum. 21 modules plus 8 make 29; for 240 pixels that is (240 + 28) /
  // 29 = 9 per module, a picture of 261. With at least 8 per module and a minimum of 220, 232 is
  // already enough.
  if (modules * module_pixels < style.min_picture_pixels)
    module_pixels = (style.min_picture_pixels + modules - 1) / modules;
  const std::string pixels = std::to_string(modules * module_pixels);
  const std::string units = std::to_string(modules);

  std::string svg;
  svg += R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + pixels + R"(" height=")" + pixels +
         R"(" viewBox="0 0 )" + units + ' ' + units + R"(" shape-rendering="crispEdges">)";
  // Covers the quiet zone too, and comes first because later SVG elements paint over earlier ones.
  svg += R"(<rect width=")" + units + R"(" height=")" + units + R"(" fill=")" + std::string(style.light) + R"("/>)";
  svg += R"(<path fill=")" + std::string(style.dark) + R"(" d=")" + dark_runs(*code) + R"("/>)";
  svg += "</svg>";
  return svg;
}

} // namespace pivra

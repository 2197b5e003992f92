/*
 * Asks the clipboard which targets it offers, then fetches one of them: PNG bytes go out
 * untouched, while a BMP file is stripped to its bitmap, decoded and encoded again as PNG.
 */
#include "app/snip/snip_picture.h"

#include <algorithm>

#include "app/clipboard/bmp_file.h"
#include "app/clipboard/clipboard_targets.h"
#include "app/png/png_codec.h"
#include "app/snip/dib_picture.h"

namespace pivra {

std::optional<std::string> read_snip_picture(Clipboard& clipboard) {
  const std::optional<std::vector<std::string>> targets = clipboard.targets();
  if (!targets) return std::nullopt;
  auto offered = [&](std::string_view target) { return std::find(targets->begin(), targets->end(), target) != targets->end(); };
  if (offered(kPngTarget)) {
    std::optional<std::string> png = clipboard.read(kPngTarget);
    // An offered PNG settles the matter: if it is empty or cannot be read, the BMP is not tried
    // instead.
    if (!png || png->empty()) return std::nullopt;
    return png;
  }
  if (!offered(kBmpTarget)) return std::nullopt;
  const std::optional<std::string> file = clipboard.read(kBmpTarget);
  if (!file) return std::nullopt;
  const std::optional<std::string> dib = dib_from_bmp_file(*file);
  if (!dib) return std::nullopt;
  const std::optional<PixelBuffer> picture = pixels_from_dib(*dib);
  if (!picture) return std::nullopt;
  return encode_png(*picture);
}

} // namespace pivra

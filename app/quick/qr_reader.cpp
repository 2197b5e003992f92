/*
 * Turns an RGBA picture into the text of a QR code. The picture's size is checked first, then its
 * pixels are flattened to one grey byte each and handed to ZXing. When that search gives no usable
 * text, the same grey buffer is inverted in place and searched once more.
 */
#include "app/quick/qr_reader.h"

#include <ZXing/ReadBarcode.h>

#include "core/text/unicode.h"

namespace pivra {
namespace {

std::optional<std::string> first_text(const GreyPicture& grey) {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  // The view only points into `grey`, so the buffer must stay alive and unchanged until the search
  // is over.
  const ZXing::ImageView view(reinterpret_cast<const std::uint8_t*>(grey.pixels.data()), static_cast<int>(grey.width),
                              static_cast<int>(grey.height), ZXing::ImageFormat::Lum);
  for (const ZXing::Result& found : ZXing::ReadBarcodes(view, hints)) {
    if (!found.isValid()) continue;
    // The payload's own bytes: the reader's text guesses character sets.
    const ZXing::ByteArray& bytes = found.bytes();
    std::string text(bytes.begin(), bytes.end());
    // NUL ends a text on the clipboard; such a payload is data, not text.
    if (!text.empty() && is_valid_utf8(text) && text.find('\0') == std::string::npos) return text;
  }
  return std::nullopt;
}

} // namespace

GreyPicture grey_over_white(const PixelBuffer& picture) {
  GreyPicture grey{picture.width, picture.height, {}};
  const std::size_t count = std::size_t{picture.width} * picture.height;
  grey.pixels.resize(count);
  const auto* in = reinterpret_cast<const std::uint8_t*>(picture.pixels.data());
  for (std::size_t i = 0; i < count; ++i, in += 4) {
    // The weights add up to 1000, so luma stays within 0 to 255.
    const std::uint32_t luma = (299u * in[0] + 587u * in[1] + 114u * in[2]) / 1000u;
    const std::uint32_t alpha = in[3];
    grey.pixels[i] = static_cast<char>((255u - alpha) + luma * alpha / 255u);
  }
  return grey;
}

std::optional<std::string> read_qr_text(const PixelBuffer& picture) {
  // grey_over_white does not check the buffer's length, so this test must come first: 10 by 10
  // pixels need 400 bytes, and 399 give nothing.
  if (picture.width == 0 || picture.height == 0 ||
      picture.pixels.size() < std::uint64_t{picture.width} * picture.height * 4) {
    return std::nullopt;
  }
  GreyPicture grey = grey_over_white(picture);
  if (std::optional<std::string> text = first_text(grey)) return text;
  for (char& pixel : grey.pixels) pixel = static_cast<char>(255 - static_cast<std::uint8_t>(pixel));
  return first_text(grey);
}

} // namespace pivra

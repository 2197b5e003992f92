/*
 * Turns a snip's pixels into clipboard text and a result card. recognize_snip_text checks the
 * pixel buffer and obtains an engine, then sends the picture through recognition_scale and
 * recognition_picture before recognition and the lines through clean_lines after it. A step that
 * fails returns its card at once, so the clipboard is written only when at least one cleaned line
 * exists.
 */
#include "app/ocr/recognize_snip_text.h"

#include <algorithm>

#include "app/clipboard/clipboard_text.h"
#include "app/ocr/text_cards.h"
#include "core/text/unicode.h"
#include "core/text/words.h"

namespace pivra {
namespace {

constexpr std::uint32_t kSmallestLimit = 64;

bool is_cjk(char32_t c) {
  return (c >= 0x3000 && c <= 0x303F) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x2FA1F);
}

std::optional<char32_t> first_char(std::string_view piece) {
  // A UTF-8 character takes at most four bytes, so a short prefix is enough and a long piece is
  // not decoded whole.
  std::optional<std::u32string> decoded = decode_utf8(cut_to_bytes(piece, 4));
  if (!decoded || decoded->empty()) return std::nullopt;
  return decoded->front();
}

std::optional<char32_t> last_char(std::string_view piece) {
  std::size_t start = piece.size();
  // Steps back over continuation bytes (10xxxxxx) to the lead byte, four bytes at most: for E6 BC
  // A2 it passes A2 and BC and stops at E6.
  while (start > 0 && piece.size() - start < 4) {
    --start;
    if ((static_cast<unsigned char>(piece[start]) & 0xC0) != 0x80) break;
  }
  std::optional<std::u32string> decoded = decode_utf8(piece.substr(start));
  if (!decoded || decoded->empty()) return std::nullopt;
  return decoded->back();
}

bool joins_without_blank(std::string_view before, std::string_view after) {
  const std::optional<char32_t> a = last_char(before);
  const std::optional<char32_t> b = first_char(after);
  // A piece that can't be decoded counts as not CJK, so the blank stays.
  return a && b && is_cjk(*a) && is_cjk(*b);
}

} // namespace

RecognitionScale recognition_scale(std::uint32_t width, std::uint32_t height, std::uint32_t limit) {
  limit = std::max(limit, kSmallestLimit);
  const std::uint32_t longer = std::max(width, height);
  RecognitionScale scale;
  if (longer <= limit) {
    std::uint32_t s = longer >= 1000 ? 1 : longer >= 500 ? 2 : 3;
    // A low strip asks for three times whatever its width, and the next line caps that: 1200 x 100
    // with limit 2600 gets 2600 / 1200 = 2.
    if (height < 120) s = 3;
    s = std::min(s, std::max<std::uint32_t>(1, limit / std::max<std::uint32_t>(longer, 1)));
    scale.num = s;
    scale.den = 1;
  } else {
    scale.num = limit;
    scale.den = longer;
  }
  auto scaled = [&](std::uint32_t side) {
    // Multiplied in 64 bits, as side times limit can pass 32. Division rounds down: height 1000 of
    // a 5200 wide snip at limit 4096 becomes 787.
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, std::uint64_t{side} * scale.num / scale.den));
  };
  scale.width = scaled(width);
  scale.height = scaled(height);
  return scale;
}

RecognitionPicture recognition_picture(const PixelBuffer& picture, const RecognitionScale& scale) {
  RecognitionPicture out{scale.width, scale.height, {}};
  out.rgb.resize(std::size_t{scale.width} * scale.height * 3);
  std::vector<std::size_t> columns(scale.width);
  for (std::uint32_t x = 0; x < scale.width; ++x) {
    // The source column for each target column, worked out once for all rows. The picture must
    // have at least one pixel, since width - 1 would wrap at 0; recognize_snip_text rules that out
    // beforehand.
    columns[x] = std::min<std::uint64_t>(std::uint64_t{x} * scale.den / scale.num, picture.width - 1);
  }
  char* at = out.rgb.data();
  for (std::uint32_t y = 0; y < scale.height; ++y) {
    const std::size_t row = std::min<std::uint64_t>(std::uint64_t{y} * scale.den / scale.num, picture.height - 1);
    const char* source = picture.pixels.data() + row * picture.width * 4;
    for (std::uint32_t x = 0; x < scale.width; ++x, at += 3) {
      const char* pixel = source + columns[x] * 4;
      at[0] = pixel[0];
      at[1] = pixel[1];
      at[2] = pixel[2];
    }
  }
  return out;
}

std::vector<std::string> clean_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> cleaned;
  for (const std::string& line : lines) {
    const std::vector<std::string_view> pieces = split_at_white_space(line);
    if (pieces.empty()) continue;
    std::string joined(pieces.front());
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      if (!joins_without_blank(pieces[i - 1], pieces[i])) joined += ' ';
      joined += pieces[i];
    }
    cleaned.push_back(std::move(joined));
  }
  return cleaned;
}

ActivityInput recognize_snip_text(TextEngines& engines, Clipboard& clipboard, const PixelBuffer& picture) {
  // Widened to 64 bits because 40000 x 30000 x 4 no longer fits in 32.
  if (picture.width == 0 || picture.height == 0 ||
      picture.pixels.size() < std::uint64_t{picture.width} * picture.height * 4) {
    return text_error_card(kSnipEmpty);
  }
  auto created = engines.create();
  // Both failure alternatives must be handled before std::get, which throws when the variant holds
  // something else.
  if (std::holds_alternative<NoLanguage>(created)) return no_language_card();
  if (auto* failed = std::get_if<Error>(&created)) return text_error_card(failed->message);
  std::unique_ptr<TextEngine> engine = std::move(std::get<std::unique_ptr<TextEngine>>(created));

  const RecognitionScale scale = recognition_scale(picture.width, picture.height, engines.max_image_dimension());
  Result<std::vector<std::string>> lines = engine->recognize(recognition_picture(picture, scale));
  if (!lines) return text_error_card(lines.error().message);
  const std::vector<std::string> cleaned = clean_lines(*lines);
  if (cleaned.empty()) return no_text_card();

  std::string text;
  for (const std::string& line : cleaned) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  Status copied = set_clipboard_text(clipboard, text);
  if (!copied) return text_error_card(copied.error().message);
  return lines_copied_card(cleaned.size(), cleaned.front());
}

} // namespace pivra

/*
 * Decides whether a text is a web link, with the cheap checks of length and prefix before the
 * UTF-8 decoding.
 */
#include "app/quick/is_link.h"

#include "core/text/unicode.h"

namespace pivra {

bool is_link(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.size() < 9 || trimmed.size() > 2048) return false;
  const std::string head = ascii_lower(trimmed.substr(0, 8));
  if (head.rfind("http://", 0) != 0 && head.rfind("https://", 0) != 0) return false;
  const std::optional<std::u32string> chars = decode_utf8(trimmed);
  if (!chars) return false;
  for (char32_t c : *chars) {
    if (is_white_space(c) || is_control(c)) return false;
  }
  return true;
}

} // namespace pivra

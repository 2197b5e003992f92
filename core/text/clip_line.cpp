#include "core/text/clip_line.h"

#include "core/text/unicode.h"
#include "core/text/utf8_decode.h"

namespace pivra {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

} // namespace

std::string clip_line(std::string_view text, std::size_t limit, ControlChars controls) {
  const std::string valid = is_valid_utf8(text) ? std::string(text) : sanitize_utf8(text);
  // White space runs become one space between words. Reading stops once more
  // than `limit` characters are certain to stay: the rest of a long text
  // cannot change what is shown.
  std::u32string kept;
  std::size_t staying = 0;  // characters of `kept` that dropping controls leaves
  bool pending_space = false;
  std::size_t i = 0;
  while (i < valid.size() && staying <= limit) {
    char32_t c = 0;
    utf8_detail::next_code_point(valid, i, c);
    if (controls == ControlChars::to_space && is_control(c)) c = U' ';
    if (is_white_space(c)) {
      pending_space = !kept.empty();
      continue;
    }
    if (pending_space) {
      kept.push_back(U' ');
      ++staying;
    }
    pending_space = false;
    kept.push_back(c);
    if (controls != ControlChars::drop || !is_control(c)) ++staying;
  }
  if (controls == ControlChars::drop) std::erase_if(kept, [](char32_t c) { return is_control(c); });
  if (kept.size() <= limit) return encode_utf8(kept);
  if (limit == 0) return std::string();
  std::string out = encode_utf8(std::u32string_view(kept).substr(0, limit - 1));
  out += kEllipsis;
  return out;
}

std::string truncate_with_ellipsis(std::string_view text, std::size_t limit) {
  if (count_code_points(text) <= limit) return std::string(text);
  if (limit == 0) return std::string();
  std::string out(cut_to_code_points(text, limit - 1));
  out += kEllipsis;
  return out;
}

} // namespace pivra

#include "core/text/clip_line.h"

#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

std::u32string squeeze_white_space(const std::u32string& code_points) {
  std::u32string squeezed;
  squeezed.reserve(code_points.size());
  bool pending_space = false;
  for (const char32_t c : code_points) {
    if (is_white_space(c)) {
      pending_space = !squeezed.empty();
      continue;
    }
    if (pending_space) squeezed.push_back(U' ');
    pending_space = false;
    squeezed.push_back(c);
  }
  return squeezed;
}

} // namespace

std::string clip_line(std::string_view text, std::size_t limit, ControlChars controls) {
  const std::string valid = is_valid_utf8(text) ? std::string(text) : sanitize_utf8(text);
  std::u32string code_points = decode_utf8(valid).value_or(std::u32string());

  if (controls == ControlChars::to_space) {
    for (char32_t& c : code_points) {
      if (is_control(c)) c = U' ';
    }
  }
  std::u32string kept = squeeze_white_space(code_points);
  if (controls == ControlChars::drop) std::erase_if(kept, [](char32_t c) { return is_control(c); });

  if (kept.size() <= limit) return encode_utf8(kept);
  if (limit == 0) return std::string();
  std::string out = encode_utf8(std::u32string_view(kept).substr(0, limit - 1));
  out += kEllipsis;
  return out;
}

} // namespace pivra

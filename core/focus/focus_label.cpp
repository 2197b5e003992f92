#include "core/focus/focus_label.h"

#include "core/text/unicode.h"

namespace pivra {

std::string clean_focus_label(const std::optional<std::string>& label, SessionKind kind) {
  // Invalid UTF-8 cannot come through the JSON readers; a caller's raw text
  // is made valid first so that characters can be counted.
  const std::string valid = sanitize_utf8(label ? std::string_view(*label) : std::string_view());
  std::u32string kept;
  for (char32_t c : decode_utf8(trim_white_space(valid)).value_or(std::u32string())) {
    if (is_control(c)) continue;
    if (kept.size() == kMaxFocusLabelChars) break;
    kept.push_back(c);
  }
  if (kept.empty()) return kind == SessionKind::break_ ? "Break" : "Focus";
  return encode_utf8(kept);
}

} // namespace pivra

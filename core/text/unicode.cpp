#include "core/text/unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace pivra {



bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_numeric(char32_t c) {
  auto cat = u_charType(static_cast<UChar32>(c));
  return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}



namespace {
std::string map_case(std::string_view text, bool lower) {
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (lower) {
    u.toLower(icu::Locale::getRoot());
  } else {
    u.toUpper(icu::Locale::getRoot());
  }
  std::string out;
  u.toUTF8String(out);
  return out;
}
} // namespace

std::string to_lower(std::string_view text) { return map_case(text, true); }
std::string to_upper(std::string_view text) { return map_case(text, false); }

} // namespace pivra

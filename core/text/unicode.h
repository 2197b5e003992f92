#pragma once
// Unicode helpers over ICU, shared by every module that measures, trims or
// classifies text. Texts are UTF-8 throughout.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pivra {

// Decodes strict UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
std::optional<std::u32string> decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view text);
void append_utf8(std::string& out, char32_t c);
bool is_valid_utf8(std::string_view text);

// Text from outside (file names, platform strings) with every invalid
// sequence replaced by U+FFFD; never fails.
std::string sanitize_utf8(std::string_view text);

// Number of code points of a valid UTF-8 text (invalid bytes count one each).
std::size_t count_code_points(std::string_view text);

// The first `max_chars` code points of `text`, never splitting a character.
std::string_view cut_to_code_points(std::string_view text, std::size_t max_chars);
// The longest prefix of at most `max_bytes` bytes that ends on a character boundary.
std::string_view cut_to_bytes(std::string_view text, std::size_t max_bytes);

// Unicode White_Space property.
bool is_white_space(char32_t c);
// Alphabetic property.
bool is_alphabetic(char32_t c);
// General categories Nd, Nl and No.
bool is_numeric(char32_t c);
inline bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }
bool is_control(char32_t c);

// Removes White_Space code points from both ends.
std::string_view trim_white_space(std::string_view text);
bool is_blank(std::string_view text);

// Lower-cases ASCII letters only; every other byte is kept.
std::string ascii_lower(std::string_view text);

// Full, locale-independent case mappings (these need ICU).
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

} // namespace pivra

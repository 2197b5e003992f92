#pragma once
// Substring search for long texts: glibc's memmem (two-way, no quadratic
// worst case, fast first-byte scan) in place of the character-by-character
// search of std::string_view::find.

#include <string.h>

#include <cstddef>
#include <string_view>

namespace pivra {

// The position of the first `needle` at or after `from`, or npos.
inline std::size_t find_text(std::string_view text, std::string_view needle, std::size_t from = 0) {
  if (from > text.size()) return std::string_view::npos;
  if (needle.empty()) return from;
  const void* found = ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  return found == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

inline bool contains_text(std::string_view text, std::string_view needle) {
  return find_text(text, needle) != std::string_view::npos;
}

} // namespace pivra

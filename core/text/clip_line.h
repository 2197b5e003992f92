#pragma once
// One-line texts for cards: white space runs squeezed to one space and
// trimmed, control characters (U+0000-U+001F, U+007F-U+009F) dealt with,
// then cut to a number of characters with "…" as the last one.

#include <cstddef>
#include <string>
#include <string_view>

namespace pivra {

enum class ControlChars {
  drop,      // removed after white space was squeezed
  to_space,  // turned into spaces before white space is squeezed
};

// At most `limit` characters (code points); a longer text keeps its first
// `limit` - 1 and ends with "…" (U+2026). Invalid UTF-8 is read as U+FFFD.
std::string clip_line(std::string_view text, std::size_t limit, ControlChars controls);

// The text itself when it has at most `limit` characters (code points), else
// its first `limit` - 1 followed by "…". Nothing else is changed.
std::string truncate_with_ellipsis(std::string_view text, std::size_t limit);

} // namespace pivra

#pragma once
// Which blocklist entry the application in front falls under.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pivra {

// The first entry (in the list's order) that matches: its cleaned name
// (normalize_app_name) equals the program's stem, or, for names of three or
// more characters, stands in the window title as a word of its own (no letter
// or digit, in the Unicode sense, right before or after it). Both the stem
// and the title are given lower-cased. Empty entries never match.
std::optional<std::string> find_blocklist_hit(const std::vector<std::string>& blocklist, std::string_view process_stem,
                                              std::string_view window_title);

} // namespace pivra

#pragma once
// Application names as the focus coach compares them: blocklist entries,
// executable stems and usage keys all go through the same cleaning.

#include <string>
#include <string_view>

namespace pivra {

// Trims white space at both ends, lower-cases by the Unicode rules, then drops
// one final ".exe". The result is not trimmed again, so "a .exe" gives "a ".
std::string normalize_app_name(std::string_view name);

} // namespace pivra

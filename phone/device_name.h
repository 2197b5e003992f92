#pragma once

#include <string>
#include <string_view>

namespace pivra {

// The display name a phone reports, made safe to show: control characters
// (U+0000-U+001F, U+007F-U+009F) dropped, the first 64 remaining characters
// kept, then white space trimmed from both ends. May be empty.
std::string clean_device_name(std::string_view name);

} // namespace pivra

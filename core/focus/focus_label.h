#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/focus/focus_records.h"

namespace pivra {

inline constexpr std::size_t kMaxFocusLabelChars = 60;

// The label a new or restored session carries: White_Space trimmed from both
// ends once, every control character (U+0000-U+001F, U+007F-U+009F) removed
// wherever it stands (a space behind a removed leading one stays), the first
// 60 characters kept; nothing left gives "Focus" or, for a break, "Break".
std::string clean_focus_label(const std::optional<std::string>& label, SessionKind kind);

} // namespace pivra

#pragma once
// The names an activity's icon may take after "builtin:": the line icons the
// pages draw. A name outside the list would show as its own letters, so the
// activity rules refuse it.

#include <span>
#include <string>
#include <string_view>

namespace pivra {

// In alphabetical order.
std::span<const std::string_view> builtin_icon_names();

bool is_builtin_icon_name(std::string_view name);

// "alert, battery, ..., zap"
std::string builtin_icon_name_list();

} // namespace pivra

#pragma once
// The running version of the application: the one text reported by the
// local API, the outbound user agent and the update check.

#include <string_view>

namespace pivra {

inline constexpr std::string_view kAppVersion = "0.5.2";

} // namespace pivra

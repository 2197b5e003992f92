#pragma once
// Which addresses the web views may show and which they hand to the desktop.

#include <string>
#include <string_view>

namespace pivra {

inline constexpr std::string_view kAppScheme = "pivra";
inline constexpr std::string_view kAppOrigin = "pivra://localhost";

// A page of the application itself: "pivra://localhost/" followed by a path.
bool is_app_url(std::string_view url);

// The address of a page in the embedded map ("settings.html" ->
// "pivra://localhost/settings.html").
std::string app_page_url(std::string_view page);

// The path of an application address without query or fragment
// ("pivra://localhost/a/b.js?x#y" -> "/a/b.js"); empty for other addresses.
std::string app_url_path(std::string_view url);

// Links the desktop may open for a page: web, mail and telephone links.
bool is_external_link(std::string_view url);

} // namespace pivra

/*
 * Sorts addresses into the application's own pages and the links the desktop may open, and
 * converts between page names and addresses. Path extraction first asks is_app_url, so a foreign
 * address gives an empty path.
 */
#include "app/platform/app_url.h"

#include <algorithm>
#include <cctype>

namespace pivra {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    // tolower is undefined for negative values, which a plain char above 127 can be.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

} // namespace

bool is_app_url(std::string_view url) {
  // Scheme and host are case-insensitive; the path must start right after the
  // host, so "pivra://localhost.evil/" and "pivra://localhost:80/" are not ours.
  return starts_with_ignoring_case(url, kAppOrigin) && url.size() > kAppOrigin.size() &&
         url[kAppOrigin.size()] == '/';
}

std::string app_page_url(std::string_view page) {
  std::string url(kAppOrigin);
  url += '/';
  url += page;
  return url;
}

std::string app_url_path(std::string_view url) {
  if (!is_app_url(url)) return {};
  std::string_view path = url.substr(kAppOrigin.size());
  // With neither mark found the whole path is kept.
  path = path.substr(0, path.find_first_of("?#"));
  return std::string(path);
}

bool is_external_link(std::string_view url) {
  // A list of what is allowed: other schemes are refused.
  for (std::string_view scheme : {"http://", "https://", "mailto:", "tel:"}) {
    if (starts_with_ignoring_case(url, scheme)) return true;
  }
  return false;
}

} // namespace pivra

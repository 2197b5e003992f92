/*
 * Trims the link, rewrites calendar schemes to https and then checks scheme, host and spaces in
 * that order, so the first problem found picks the error sentence.
 */
#include "app/providers/meetings/feed_link.h"

#include <fmt/format.h>

#include "core/text/unicode.h"

namespace pivra {
namespace {

// Lowers the text but not the prefix, so the prefix must be given in lower case.
bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii_lower(text.substr(0, prefix.size())) == prefix;
}

bool has_white_space(std::string_view text) {
  std::optional<std::u32string> decoded = decode_utf8(text);
  // Sanitized text decodes, so the dereference below has a value.
  if (!decoded) decoded = decode_utf8(sanitize_utf8(text));
  for (char32_t c : *decoded) {
    if (is_white_space(c)) return true;
  }
  return false;
}

} // namespace

Result<std::string> normalize_feed_link(std::string_view link) {
  const std::string_view trimmed = trim_white_space(link);
  if (trimmed.empty()) return Error{std::string(kBlankLinkError)};

  std::string address;
  if (starts_with_ascii_ci(trimmed, "webcal://")) {
    address = fmt::format("https://{}", trimmed.substr(9));
  } else if (starts_with_ascii_ci(trimmed, "webcals://")) {
    address = fmt::format("https://{}", trimmed.substr(10));
  } else {
    address = std::string(trimmed);
  }

  std::size_t scheme_end = 0;
  if (starts_with_ascii_ci(address, "https://")) {
    scheme_end = 8;
  } else if (starts_with_ascii_ci(address, "http://")) {
    scheme_end = 7;
  } else {
    return Error{std::string(kNotWebLinkError)};
  }

  const std::string_view rest = std::string_view(address).substr(scheme_end);
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.empty() || has_white_space(address)) return Error{std::string(kIncompleteLinkError)};
  return address;
}

} // namespace pivra

/*
 * Splits an http address into the host and port to connect to, the authority as written, and the
 * target to request. It works from the outside in: first the scheme, then the authority up to the
 * first "/", "?" or "#", and last the port. A failed check returns at once with the whole address
 * in its message.
 */
#include "cli/api/base_url.h"

#include <charconv>

#include <fmt/format.h>

namespace pivra::cli {
namespace {

Error invalid(std::string_view url, std::string_view why) {
  return Error{fmt::format("invalid URL {}: {}", url, why)};
}

// Folds only A to Z, so the result does not depend on the locale.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

} // namespace

Result<HttpTarget> parse_http_url(std::string_view url) {
  const std::size_t colon = url.find("://");
  if (colon == std::string_view::npos) return invalid(url, "no scheme");
  const std::string_view scheme = url.substr(0, colon);
  if (!ascii_iequals(scheme, "http")) {
    return Error{fmt::format("URL scheme '{}' is not supported, only plain http ({})", scheme, url)};
  }
  std::string_view rest = url.substr(colon + 3);
  const std::size_t path_at = rest.find_first_of("/?#");
  // Without a path the position is npos, and substr then takes all the rest.
  std::string_view authority = rest.substr(0, path_at);
  std::string_view target = path_at == std::string_view::npos ? std::string_view{} : rest.substr(path_at);
  if (const std::size_t hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
  if (authority.find('@') != std::string_view::npos) return invalid(url, "user information is not supported");
  if (authority.empty()) return invalid(url, "empty host");

  HttpTarget out;
  out.authority = std::string(authority);
  std::string_view host = authority;
  std::string_view port_text;
  // An IPv6 host has colons of its own, so brackets are handled before the search for the last
  // colon: "[::1]:8080" gives "::1" and "8080".
  if (authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return invalid(url, "unclosed '['");
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return invalid(url, "bad port");
      port_text = after.substr(1);
    }
  } else if (const std::size_t last = authority.rfind(':'); last != std::string_view::npos) {
    host = authority.substr(0, last);
    port_text = authority.substr(last + 1);
  }
  // The earlier check does not cover ":5000", where the authority has text but the host has none.
  if (host.empty()) return invalid(url, "empty host");
  if (!port_text.empty()) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
    // from_chars stops at the first character that is no digit, so without comparing the end "80x"
    // would pass as 80.
    if (error != std::errc() || end != port_text.data() + port_text.size() || value > 65535) {
      return invalid(url, "bad port");
    }
    out.port = static_cast<std::uint16_t>(value);
  }
  out.host = std::string(host);
  // "?a=1" becomes "/?a=1", since the target has to begin with a slash.
  if (target.empty() || target.front() == '?') {
    out.target = "/" + std::string(target);
  } else {
    out.target = std::string(target);
  }
  return out;
}

} // namespace pivra::cli

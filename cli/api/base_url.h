#pragma once
// The parts of a plain-HTTP URL that a connection needs. The client has no
// TLS: any scheme but "http" is refused, like an unreachable application.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace pivra::cli {

struct HttpTarget {
  std::string host;       // a name, an IPv4 address, or an IPv6 address without brackets
  std::uint16_t port = 80;
  std::string authority;  // the Host header: the URL's host and port as written
  std::string target;     // the path and query, at least "/"

  bool operator==(const HttpTarget&) const = default;
};

// Splits "http://host[:port][/path][?query]". The error names the URL.
Result<HttpTarget> parse_http_url(std::string_view url);

} // namespace pivra::cli

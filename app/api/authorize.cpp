/*
 * Decides from three header values whether a request may reach the router, testing Host, then
 * Origin, then the bearer token, and stopping at the first that fails. The outcome is a finished
 * 403 or 401 response, or nothing for a request that passes. No state is kept here: the port, the
 * token and the path named in a refusal all come from the caller.
 */
#include "app/api/authorize.h"

#include <string>

namespace pivra {
namespace {

bool is_header_text(std::string_view value) {
  for (unsigned char c : value) {
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
  }
  return true;
}

// The match is exact and case-sensitive: for port 47800 "localhost:47800" passes, while
// "localhost", "LOCALHOST:47800" and "localhost:047800" do not.
bool host_names_this_server(std::string_view host, std::uint16_t port) {
  const std::string port_text = std::to_string(port);
  for (std::string_view name : {std::string_view("127.0.0.1:"), std::string_view("localhost:")}) {
    if (host.size() == name.size() + port_text.size() && host.substr(0, name.size()) == name &&
        host.substr(name.size()) == port_text) {
      return true;
    }
  }
  return false;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool carries_token(std::string_view authorization, std::string_view token) {
  constexpr std::string_view scheme = "Bearer ";
  if (!is_header_text(authorization)) return false;
  if (authorization.size() < scheme.size() || authorization.substr(0, scheme.size()) != scheme) {
    return false;
  }
  // Blanks are cut only after the scheme's own single space has matched, so extra spaces or tabs
  // around the token are accepted but a tab in place of that space is not.
  return token_matches(trim_blanks(authorization.substr(scheme.size())), token);
}

}  // namespace

bool token_matches(std::string_view candidate, std::string_view token) {
  if (candidate.size() != token.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    // Differing bits pile up with no early exit: "abd" against "abc" leaves 0x07, and later equal
    // bytes cannot clear it.
    difference |= static_cast<unsigned char>(candidate[i] ^ token[i]);
  }
  return difference == 0;
}

std::string bad_token_text(std::string_view info_file) {
  if (info_file.empty()) return std::string(kBadTokenText);
  return std::string(kBadTokenText) + " (see " + std::string(info_file) + ")";
}

std::optional<ApiResponse> authorize_api_request(std::uint16_t port, std::string_view token,
                                                 const AuthHeaders& headers, std::string_view info_file) {
  // A missing Host is refused just like a wrong one.
  if (!headers.host || !is_header_text(*headers.host) ||
      !host_names_this_server(*headers.host, port)) {
    return api_error(403, kInvalidHostText);
  }
  if (headers.has_origin) return api_error(403, kBrowserRefusedText);
  if (!headers.authorization || !carries_token(*headers.authorization, token)) {
    return api_error(401, bad_token_text(info_file));
  }
  return std::nullopt;
}

}  // namespace pivra

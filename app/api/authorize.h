#pragma once
// The one check every request passes before any route: the Host must name
// this server on the loopback address, no browser may call (any Origin header
// refuses), and the bearer token must match.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/api/api_response.h"

namespace pivra {

// The three headers the check reads; each is the first of its name, or absent.
struct AuthHeaders {
  std::optional<std::string_view> host;
  bool has_origin = false;
  std::optional<std::string_view> authorization;
};

// The refusal to answer with, or nothing when the request may go on to the
// router. `token` is a copy of the current token (see current_api_token);
// `info_file` is the api.json that holds it, named in the refusal of a
// wrong token.
std::optional<ApiResponse> authorize_api_request(std::uint16_t port, std::string_view token,
                                                 const AuthHeaders& headers, std::string_view info_file = {});

// Compares every byte of equally long texts so that the time taken does not
// tell where a wrong token first differs; only the length is compared first.
bool token_matches(std::string_view candidate, std::string_view token);

inline constexpr std::string_view kInvalidHostText = "invalid Host header";
inline constexpr std::string_view kBrowserRefusedText = "browser requests are not allowed";
inline constexpr std::string_view kBadTokenText = "missing or invalid token";

// kBadTokenText and where the right token is: "... (see /home/me/.config/Pivra/api.json)".
std::string bad_token_text(std::string_view info_file);

}  // namespace pivra

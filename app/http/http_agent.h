#pragma once
// http_agent: the one outbound HTTP client of the application, on libcurl.
// Every client sends the same user agent, has the same time limits (10 s to
// open a connection; 30 s for the whole request, redirects, head and every
// read of the body included, unless the request asks for a stall limit in
// its place), follows at most 5 redirects, and only to http
// or https (https alone when the request asks), and trusts the system's CA
// bundle and nothing else. Each call makes a new client with its own
// connections; none is shared between calls.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/http/http_client.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::chrono::milliseconds kHttpConnectLimit = std::chrono::seconds(10);
inline constexpr std::chrono::milliseconds kHttpRequestLimit = std::chrono::seconds(30);
inline constexpr long kHttpMaxRedirects = 5;
inline constexpr std::string_view kTlsUnavailable = "TLS is unavailable: {}";

// "Pivra/<version>".
std::string http_user_agent();

// The application never sets these; tests trust their own authority and
// shorten the limits.
struct HttpAgentOptions {
  // Trusted in place of the system's CA bundle.
  std::optional<std::filesystem::path> trusted_ca_file;
  std::chrono::milliseconds connect_limit = kHttpConnectLimit;
  std::chrono::milliseconds request_limit = kHttpRequestLimit;
};

// Sets up libcurl once for the process; start-up calls it before other
// threads run, and http_agent makes sure of it too.
void init_http_agent();

// A new client; fails only when the trusted CA bundle cannot be opened
// ("TLS is unavailable: <the system's text>").
Result<std::unique_ptr<HttpClient>> http_agent(const HttpAgentOptions& options = {});

// Makes clients with `options` on every call.
HttpClientMaker http_agent_maker(HttpAgentOptions options = {});

} // namespace pivra

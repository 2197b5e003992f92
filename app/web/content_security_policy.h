#pragma once
// The content security policy of every page, and its completion with the script hashes when a
// page is served.

#include <string>
#include <string_view>

#include "app/web/embedded_assets.h"

namespace pivra {

// The loopback web address of the shell's IPC endpoint. The Linux shell carries native commands
// over script message handlers and never connects there; the directive keeps the address so that
// the policy stays the same on every platform.
inline constexpr std::string_view IPC_ENDPOINT = "http://ipc.localhost";

inline constexpr std::string_view CONTENT_SECURITY_POLICY =
    "default-src 'self'; img-src 'self' data: asset:; style-src 'self' 'unsafe-inline'; "
    "connect-src ipc: http://ipc.localhost";

// CONTENT_SECURITY_POLICY followed by "; script-src 'self'" and the page's script hashes.
std::string page_content_security_policy(const EmbeddedAssets& assets, std::string_view page_key);

}  // namespace pivra

#pragma once
// What the shell answers to a page request: the file, its content type, and for a page its
// completed policy, which goes out as the Content-Security-Policy header.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/web/embedded_assets.h"
#include "app/web/resolve_asset.h"

namespace pivra {

struct ServedAsset {
  std::string key;
  std::string bytes;
  std::string_view content_type;                        // "text/html; charset=utf-8", ...
  std::optional<std::string> content_security_policy;   // pages only
};

// "text/html; charset=utf-8" for ".html", "text/javascript; charset=utf-8" for ".js",
// "text/css; charset=utf-8" for ".css", "application/octet-stream" otherwise.
std::string_view content_type_for(std::string_view key);

std::variant<ServedAsset, AssetError> serve_asset(const EmbeddedAssets& assets, std::string_view request_path);

}  // namespace pivra

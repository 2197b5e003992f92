#pragma once
// Finds the file a page request names in the embedded map, with the fallbacks that make every
// unknown path land on the island page.

#include <string>
#include <string_view>
#include <variant>

#include "app/web/embedded_assets.h"

namespace pivra {

struct ResolvedAsset {
  std::string key;    // the key served, "/settings.html"
  std::string bytes;  // the file's uncompressed bytes
};

enum class AssetErrorKind { not_found, damaged };

struct AssetError {
  AssetErrorKind kind = AssetErrorKind::not_found;
  std::string message;  // "no embedded file for /x", "the embedded file /x is damaged"
};

// The path of the request's URL, without query or fragment.
std::variant<ResolvedAsset, AssetError> resolve_asset(const EmbeddedAssets& assets, std::string_view request_path);

// The key resolve_asset would serve, without decompressing; empty when none matches.
std::string resolve_asset_key(const EmbeddedAssets& assets, std::string_view request_path);

}  // namespace pivra

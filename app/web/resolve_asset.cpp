/*
 * Turns a request path into a key of the embedded map and then into the file's plain bytes. The
 * path loses one trailing slash, is percent-decoded and loses one leading slash; four candidates
 * are then looked up in order, and the first hit wins.
 */
#include "app/web/resolve_asset.h"

#include <array>
#include <optional>

#include "app/web/brotli_decode.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// A "%" not followed by two hex digits stays as it is; decoded bytes that are not UTF-8
// become replacement characters.
std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so "%4" at the end is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      auto high = hex_value(text[i + 1]);
      auto low = hex_value(text[i + 2]);
      if (high && low) {
        bytes += static_cast<char>(*high * 16 + *low);
        i += 2;
        continue;
      }
    }
    bytes += text[i];
  }
  return sanitize_utf8(bytes);
}

}  // namespace

std::string resolve_asset_key(const EmbeddedAssets& assets, std::string_view request_path) {
  // Happens before decoding, so a final "%2F" is not stripped; "/" becomes empty and turns into
  // index.html.
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.empty()) path = "index.html";
  else if (path.front() == '/') path.erase(0, 1);
  // "/docs" tries /docs, /docs.html, /docs/index.html and then /index.html.
  const std::array<std::string, 4> candidates = {path, path + ".html", path + "/index.html", "index.html"};
  for (const std::string& candidate : candidates) {
    std::string key = "/" + candidate;
    if (find_asset(assets, key)) return key;
  }
  return {};
}

std::variant<ResolvedAsset, AssetError> resolve_asset(const EmbeddedAssets& assets, std::string_view request_path) {
  std::string key = resolve_asset_key(assets, request_path);
  if (key.empty()) {
    return AssetError{AssetErrorKind::not_found, "no embedded file for " + std::string(request_path)};
  }
  // Not null, because the key was just found in this same map.
  const EmbeddedAsset* entry = find_asset(assets, key);
  auto bytes = brotli_decompress(entry->brotli, entry->plain_size);
  if (!bytes) return AssetError{AssetErrorKind::damaged, "the embedded file " + key + " is damaged"};
  return ResolvedAsset{std::move(key), std::move(*bytes)};
}

}  // namespace pivra

/*
 * Answers a page request with the resolved file, its content type and, for .html keys, the
 * completed policy; a failed lookup is passed on unchanged.
 */
#include "app/web/serve_asset.h"

#include "app/web/content_security_policy.h"

namespace pivra {
namespace {

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

std::string_view content_type_for(std::string_view key) {
  if (ends_with(key, ".html")) return "text/html; charset=utf-8";
  if (ends_with(key, ".js") || ends_with(key, ".mjs")) return "text/javascript; charset=utf-8";
  if (ends_with(key, ".css")) return "text/css; charset=utf-8";
  return "application/octet-stream";
}

std::variant<ServedAsset, AssetError> serve_asset(const EmbeddedAssets& assets, std::string_view request_path) {
  auto resolved = resolve_asset(assets, request_path);
  if (auto* error = std::get_if<AssetError>(&resolved)) return *error;
  auto& found = std::get<ResolvedAsset>(resolved);
  ServedAsset served{std::move(found.key), std::move(found.bytes), {}, std::nullopt};
  // Type and policy depend on the key found, not on the request: "/settings" is answered as
  // /settings.html. They read served.key because found.key has been moved from.
  served.content_type = content_type_for(served.key);
  if (ends_with(served.key, ".html")) served.content_security_policy = page_content_security_policy(assets, served.key);
  return served;
}

}  // namespace pivra

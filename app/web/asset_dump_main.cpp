// pivra_asset_dump <folder>: writes every embedded file, decompressed, as serve_asset answers it,
// and manifest.json listing each key with its content type and policy header. The browser tests
// serve exactly these bytes and headers.
#include <filesystem>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/web/embedded_assets.h"
#include "app/web/serve_asset.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pivra_asset_dump <folder>\n";
    return 2;
  }
  const fs::path root = argv[1];
  const pivra::EmbeddedAssets& assets = pivra::embedded_assets();
  nlohmann::ordered_json manifest = nlohmann::ordered_json::array();
  for (const pivra::EmbeddedAsset& entry : assets.entries) {
    auto served = pivra::serve_asset(assets, entry.key);
    if (auto* error = std::get_if<pivra::AssetError>(&served)) {
      std::cerr << "pivra_asset_dump: " << error->message << "\n";
      return 1;
    }
    const auto& asset = std::get<pivra::ServedAsset>(served);
    const fs::path file = root / "files" / fs::path(asset.key).relative_path();
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << asset.bytes;
    if (!out) {
      std::cerr << "pivra_asset_dump: cannot write " << file << "\n";
      return 1;
    }
    nlohmann::ordered_json item = {{"key", asset.key}, {"content_type", asset.content_type}};
    item["content_security_policy"] =
        asset.content_security_policy ? nlohmann::ordered_json(*asset.content_security_policy) : nullptr;
    manifest.push_back(item);
  }
  std::ofstream out(root / "manifest.json", std::ios::trunc);
  out << manifest.dump(2) << "\n";
  return out ? 0 : 1;
}

/*
 * Checks the lookup of request paths against the real embedded front-end, and against small maps
 * built from compressed text for a folder index, a miss with no index page to fall back on, and a
 * damaged stream.
 */
#include "app/web/resolve_asset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/embed/brotli_encode.h"

namespace pivra {
namespace {

// A small map of its own, for the fallbacks the real front-end has no file for.
struct SyntheticMap {
  // keys and streams own the text and bytes that entries merely views, and assets in turn views
  // entries, so none of these vectors may grow once the constructor is done.
  std::vector<std::string> keys;
  std::vector<std::string> streams;
  std::vector<EmbeddedAsset> entries;
  EmbeddedAssets assets;

  explicit SyntheticMap(std::vector<std::string> file_keys) : keys(std::move(file_keys)) {
    // The streams are all stored before the next loop takes their addresses, because a growing
    // vector would move its strings and could leave earlier views dangling.
    for (const std::string& key : keys) streams.push_back(*brotli_compress("contents of " + key));
    for (std::size_t i = 0; i < keys.size(); ++i) {
      entries.push_back({keys[i],
                         {reinterpret_cast<const unsigned char*>(streams[i].data()), streams[i].size()},
                         ("contents of " + keys[i]).size()});
    }
    assets = {entries, {}, {}};
  }
};

TEST(ResolveAsset, RealMapRequestsFindTheirPages) {
  const EmbeddedAssets& assets = embedded_assets();
  struct Case {
    std::string request;
    std::string key;
  };
  // "/settings%2Ehtml" decodes to /settings.html, while "/settings%" keeps its lone percent sign,
  // matches no key and falls back to /index.html.
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/settings", "/settings.html"},
      {"/settings/", "/settings.html"},
      {"/settings.html", "/settings.html"},
      {"/tray", "/tray.html"},
      {"/draw.html", "/draw.html"},
      {"/settings%2Ehtml", "/settings.html"},
      {"/tr%61y", "/tray.html"},
      // Unknown paths land on the island page.
      {"/nothing/here", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"/%FF%FE", "/index.html"},
      {"/settings%", "/index.html"},
      // Keys match only in their exact case; the fallbacks still end at the island page.
      {"/INDEX.HTML", "/index.html"},
      {"/Settings", "/index.html"},
      {"/SETTINGS.html", "/index.html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_asset_key(assets, c.request), c.key) << "request " << c.request;
  }
}

TEST(ResolveAsset, EveryKeyResolvesToItselfWithItsBytes) {
  const EmbeddedAssets& assets = embedded_assets();
  for (const EmbeddedAsset& entry : assets.entries) {
    auto resolved = resolve_asset(assets, entry.key);
    ASSERT_TRUE(std::holds_alternative<ResolvedAsset>(resolved)) << entry.key;
    // The key is compared too, since a missed lookup would answer with the island page instead of
    // an error.
    EXPECT_EQ(std::get<ResolvedAsset>(resolved).key, entry.key);
    EXPECT_EQ(std::get<ResolvedAsset>(resolved).bytes.size(), entry.plain_size);
  }
}

TEST(ResolveAsset, FolderIndexAndNotFound) {
  SyntheticMap with_index({"/docs/index.html", "/index.html"});
  EXPECT_EQ(resolve_asset_key(with_index.assets, "/docs"), "/docs/index.html");
  EXPECT_EQ(resolve_asset_key(with_index.assets, "/docs/"), "/docs/index.html");

  // There is no /index.html here, so the last candidate fails as well and the lookup ends in
  // not_found.
  SyntheticMap without_index({"/docs/index.html", "/page.html"});
  auto missing = resolve_asset(without_index.assets, "/nothing");
  ASSERT_TRUE(std::holds_alternative<AssetError>(missing));
  EXPECT_EQ(std::get<AssetError>(missing).kind, AssetErrorKind::not_found);
  EXPECT_EQ(std::get<AssetError>(missing).message, "no embedded file for /nothing");

  auto page = resolve_asset(without_index.assets, "/page");
  ASSERT_TRUE(std::holds_alternative<ResolvedAsset>(page));
  EXPECT_EQ(std::get<ResolvedAsset>(page).bytes, "contents of /page.html");
}

TEST(ResolveAsset, DamagedStreamIsAnErrorNotAPage) {
  SyntheticMap map({"/index.html"});
  // Changes one byte in the middle and then drops the last one, so the stream is both altered and
  // incomplete.
  map.streams[0][map.streams[0].size() / 2] ^= 0x5a;
  map.streams[0].resize(map.streams[0].size() - 1);
  // The view is taken anew because it still holds the old length.
  map.entries[0].brotli = {reinterpret_cast<const unsigned char*>(map.streams[0].data()), map.streams[0].size()};
  auto result = resolve_asset(map.assets, "/");
  ASSERT_TRUE(std::holds_alternative<AssetError>(result));
  EXPECT_EQ(std::get<AssetError>(result).kind, AssetErrorKind::damaged);
}

}  // namespace
}  // namespace pivra

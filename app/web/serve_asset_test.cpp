/*
 * Compares what serve_asset answers with the built front-end on disk: the same set of files with
 * the same bytes, the exact policy text on pages, no policy on other files, and the content type
 * by extension. The expected hashes are computed here from the files on disk rather than taken
 * from the generated table.
 */
#include "app/web/serve_asset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/web/content_security_policy.h"
#include "web/embed/csp_hash.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

// The built front-end the table was generated from, read straight from disk.
std::map<std::string, std::string> built_files() {
  std::map<std::string, std::string> files;
  const fs::path root = PIVRA_WEB_DIST;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    // Files whose name starts with a dot are left out, so the count compared with the table does
    // not include them.
    if (!item.is_regular_file() || item.path().filename().string().starts_with(".")) continue;
    std::ifstream in(item.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Gives the table's key form: a leading slash, then the relative path with forward slashes.
    files["/" + fs::relative(item.path(), root).generic_string()] = bytes.str();
  }
  return files;
}

bool ends_with(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ServeAsset, MapHoldsExactlyTheBuiltFiles) {
  const auto files = built_files();
  const EmbeddedAssets& assets = embedded_assets();
  // Equal counts plus a match for each file on disk leave no room for an extra entry in the table.
  ASSERT_EQ(assets.entries.size(), files.size());
  for (const auto& [key, bytes] : files) {
    auto served = serve_asset(assets, key);
    ASSERT_TRUE(std::holds_alternative<ServedAsset>(served)) << key;
    // An absent key would be answered with the island page, so the key itself has to be compared.
    EXPECT_EQ(std::get<ServedAsset>(served).key, key);
    // EXPECT_TRUE on the comparison keeps a failure from printing two whole files.
    EXPECT_TRUE(std::get<ServedAsset>(served).bytes == bytes) << key << " differs from the built file";
  }
  for (const char* page : {"/index.html", "/settings.html", "/tray.html", "/draw.html"}) {
    EXPECT_TRUE(files.count(page)) << page;
  }
}

TEST(ServeAsset, PagesCarryThePolicyWithEveryScriptHash) {
  std::vector<std::string> hashes;
  for (const auto& [key, bytes] : built_files()) {
    if (ends_with(key, ".js")) hashes.push_back(csp_sha256_source(bytes));
  }
  ASSERT_GE(hashes.size(), 4u);
  // The policy lists the hashes in the table's ascending order, so the expected text must be built
  // in that order too.
  std::sort(hashes.begin(), hashes.end());
  std::string expected =
      "default-src 'self'; img-src 'self' data: asset:; style-src 'self' 'unsafe-inline'; "
      "connect-src ipc: http://ipc.localhost; script-src 'self'";
  for (const std::string& hash : hashes) {
    // 8 characters for 'sha256- with its opening quote, 44 of Base64 for 32 bytes, and the closing
    // quote: 8 + 44 + 1 = 53.
    EXPECT_EQ(hash.size(), 53u);
    expected += " " + hash;
  }
  const EmbeddedAssets& assets = embedded_assets();
  ASSERT_EQ(assets.script_hashes.size(), hashes.size());
  // The last path matches no file and gets the island page, with the full policy.
  for (const char* request : {"/", "/index.html", "/settings", "/tray.html", "/draw.html", "/no/such/page"}) {
    auto served = serve_asset(assets, request);
    ASSERT_TRUE(std::holds_alternative<ServedAsset>(served)) << request;
    const ServedAsset& page = std::get<ServedAsset>(served);
    ASSERT_TRUE(page.content_security_policy.has_value()) << request;
    EXPECT_EQ(*page.content_security_policy, expected) << request;
    EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  }
  // The expected text has no inline-script hashes, so each page's own list must be empty.
  for (const PageScriptHashes& page : assets.page_script_hashes) {
    EXPECT_TRUE(page.hashes.empty()) << page.page << " has an inline script";
  }
}

TEST(ServeAsset, ScriptsAndStyleSheetsGoWithoutPolicy) {
  const EmbeddedAssets& assets = embedded_assets();
  std::size_t scripts = 0;
  std::size_t styles = 0;
  for (const EmbeddedAsset& entry : assets.entries) {
    const std::string key(entry.key);
    if (ends_with(key, ".html")) continue;
    auto served = serve_asset(assets, key);
    ASSERT_TRUE(std::holds_alternative<ServedAsset>(served));
    const ServedAsset& file = std::get<ServedAsset>(served);
    EXPECT_FALSE(file.content_security_policy.has_value()) << key;
    if (ends_with(key, ".js")) {
      ++scripts;
      EXPECT_EQ(file.content_type, "text/javascript; charset=utf-8");
    } else if (ends_with(key, ".css")) {
      ++styles;
      EXPECT_EQ(file.content_type, "text/css; charset=utf-8");
    }
    EXPECT_TRUE(key.starts_with("/assets/")) << key;
  }
  EXPECT_EQ(scripts, assets.script_hashes.size());
  EXPECT_GE(styles, 4u);
}

TEST(ServeAsset, ContentTypesByExtension) {
  // "/assets/html" has no dot and shows that the dot is part of the extension.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/a-12345678.js", "text/javascript; charset=utf-8"},
      {"/assets/a-12345678.css", "text/css; charset=utf-8"},
      {"/assets/a.png", "application/octet-stream"},
      {"/assets/html", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for(key), type) << key;
}

}  // namespace
}  // namespace pivra

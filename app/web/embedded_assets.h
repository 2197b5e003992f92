#pragma once
// The front-end compiled into the program: every built file as one Brotli stream keyed by its URL
// path, and the script hashes that complete each page's content security policy. The table is
// generated at build time from web/ (see web/embed) and read-only afterwards.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace pivra {

struct EmbeddedAsset {
  std::string_view key;                  // URL path: "/index.html", "/assets/ui-eDn9tt96.js"
  std::span<const unsigned char> brotli;  // the whole file as one Brotli stream
  std::size_t plain_size = 0;            // the file's size once decompressed
};

struct PageScriptHashes {
  std::string_view page;                       // page key, "/index.html"
  std::span<const std::string_view> hashes;    // the page's inline-script hashes
};

struct EmbeddedAssets {
  std::span<const EmbeddedAsset> entries;      // ascending by key
  // SCRIPT_HASHES: "'sha256-<Base64>'" of every script file's plain bytes, ascending.
  std::span<const std::string_view> script_hashes;
  // PAGE_SCRIPT_HASHES, one record per page shell.
  std::span<const PageScriptHashes> page_script_hashes;
};

// The map built from web/.
const EmbeddedAssets& embedded_assets();

// Exact (case-sensitive) lookup of a key.
const EmbeddedAsset* find_asset(const EmbeddedAssets& assets, std::string_view key);

// The hashes a page's policy lists: the script hashes, then the page's own inline-script hashes.
std::vector<std::string_view> page_script_hashes(const EmbeddedAssets& assets, std::string_view page_key);

}  // namespace pivra

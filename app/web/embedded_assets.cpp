/*
 * Searches the built-in table by a plain scan and gathers a page's script hashes as views into
 * that table, copying no text.
 */
#include "app/web/embedded_assets.h"

#include <algorithm>

namespace pivra {

const EmbeddedAsset* find_asset(const EmbeddedAssets& assets, std::string_view key) {
  auto it = std::find_if(assets.entries.begin(), assets.entries.end(),
                         [key](const EmbeddedAsset& entry) { return entry.key == key; });
  // The pointer refers into the entries themselves, so it lasts as long as they do.
  return it == assets.entries.end() ? nullptr : &*it;
}

std::vector<std::string_view> page_script_hashes(const EmbeddedAssets& assets, std::string_view page_key) {
  std::vector<std::string_view> hashes(assets.script_hashes.begin(), assets.script_hashes.end());
  for (const PageScriptHashes& page : assets.page_script_hashes) {
    if (page.page == page_key) hashes.insert(hashes.end(), page.hashes.begin(), page.hashes.end());
  }
  return hashes;
}

}  // namespace pivra

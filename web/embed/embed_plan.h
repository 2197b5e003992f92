#pragma once
// What the build embeds of the built front-end: every file as one Brotli stream keyed by its URL
// path, the hashes of the plain script files, and each page's inline-script hashes.

#include <map>
#include <string>
#include <vector>

namespace pivra {

struct EmbedFile {
  std::string key;    // URL path, beginning with "/"
  std::string plain;  // the file's bytes
};

struct EmbeddedFileOut {
  std::string key;
  std::string brotli;
  std::size_t plain_size = 0;
};

struct EmbedPlan {
  std::vector<EmbeddedFileOut> files;                          // ascending by key
  std::vector<std::string> script_hashes;                      // ascending byte order
  std::map<std::string, std::vector<std::string>> page_hashes;  // page key -> inline-script hashes
};

struct EmbedError {
  std::string message;
};

struct EmbedPlanResult {
  std::vector<EmbedError> errors;
  EmbedPlan plan;
};

bool is_script_key(const std::string& key);
bool is_page_key(const std::string& key);

EmbedPlanResult plan_embedding(std::vector<EmbedFile> files);

// The C++ source that defines pivra::embedded_assets() over the plan.
std::string write_asset_table(const EmbedPlan& plan);

}  // namespace pivra

#include "web/embed/embed_plan.h"

#include <algorithm>

#include <fmt/format.h>

#include "web/embed/brotli_encode.h"
#include "web/embed/csp_hash.h"
#include "web/embed/inline_scripts.h"

namespace pivra {
namespace {

bool ends_with(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string cpp_string_literal(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

void write_bytes(std::string& out, std::string_view bytes) {
  std::size_t column = 0;
  for (unsigned char c : bytes) {
    out += fmt::format("{},", static_cast<unsigned>(c));
    if (++column == 32) {
      out += '\n';
      column = 0;
    }
  }
}

}  // namespace

bool is_script_key(const std::string& key) {
  return ends_with(key, ".js") || ends_with(key, ".mjs");
}

bool is_page_key(const std::string& key) {
  return ends_with(key, ".html");
}

EmbedPlanResult plan_embedding(std::vector<EmbedFile> files) {
  EmbedPlanResult result;
  std::sort(files.begin(), files.end(), [](const EmbedFile& a, const EmbedFile& b) { return a.key < b.key; });
  for (const EmbedFile& file : files) {
    if (file.key.empty() || file.key.front() != '/') {
      result.errors.push_back({fmt::format("{}: a key must begin with \"/\"", file.key)});
      continue;
    }
    auto compressed = brotli_compress(file.plain);
    if (!compressed) {
      result.errors.push_back({fmt::format("{}: could not be compressed", file.key)});
      continue;
    }
    result.plan.files.push_back({file.key, std::move(*compressed), file.plain.size()});
    if (is_script_key(file.key)) result.plan.script_hashes.push_back(csp_sha256_source(file.plain));
    if (is_page_key(file.key)) {
      std::vector<std::string>& hashes = result.plan.page_hashes[file.key];
      for (const std::string& script : inline_scripts(file.plain)) hashes.push_back(csp_sha256_source(script));
      std::sort(hashes.begin(), hashes.end());
    }
  }
  std::sort(result.plan.script_hashes.begin(), result.plan.script_hashes.end());
  return result;
}

std::string write_asset_table(const EmbedPlan& plan) {
  std::string out =
      "// Generated at build time from the built front-end; do not edit.\n"
      "#include \"app/web/embedded_assets.h\"\n\n"
      "namespace pivra {\nnamespace {\n\n";
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    out += fmt::format("// {}\nconst unsigned char asset_{}[] = {{\n", plan.files[i].key, i);
    write_bytes(out, plan.files[i].brotli);
    out += "};\n\n";
  }
  out += "const EmbeddedAsset entries[] = {\n";
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    out += fmt::format("    {{{}, {{asset_{}, sizeof asset_{}}}, {}}},\n", cpp_string_literal(plan.files[i].key), i, i,
                       plan.files[i].plain_size);
  }
  out += "};\n\n";
  out += "const std::string_view script_hashes[] = {\n";
  for (const std::string& hash : plan.script_hashes) out += fmt::format("    {},\n", cpp_string_literal(hash));
  if (plan.script_hashes.empty()) out += "    \"\",\n";
  out += "};\n\n";
  std::size_t page_index = 0;
  for (const auto& [page, hashes] : plan.page_hashes) {
    if (!hashes.empty()) {
      out += fmt::format("const std::string_view page_{}_hashes[] = {{\n", page_index);
      for (const std::string& hash : hashes) out += fmt::format("    {},\n", cpp_string_literal(hash));
      out += "};\n";
    }
    ++page_index;
  }
  out += "const PageScriptHashes page_hashes[] = {\n";
  page_index = 0;
  for (const auto& [page, hashes] : plan.page_hashes) {
    if (hashes.empty()) out += fmt::format("    {{{}, {{}}}},\n", cpp_string_literal(page));
    else out += fmt::format("    {{{}, page_{}_hashes}},\n", cpp_string_literal(page), page_index);
    ++page_index;
  }
  if (plan.page_hashes.empty()) out += "    {\"\", {}},\n";
  out += "};\n\n}  // namespace\n\n";
  out += fmt::format(
      "const EmbeddedAssets& embedded_assets() {{\n"
      "  static const EmbeddedAssets assets{{\n"
      "      std::span<const EmbeddedAsset>(entries),\n"
      "      std::span<const std::string_view>(script_hashes, {}),\n"
      "      std::span<const PageScriptHashes>(page_hashes, {})}};\n"
      "  return assets;\n"
      "}}\n\n}}  // namespace pivra\n",
      plan.script_hashes.size(), plan.page_hashes.size());
  return out;
}

}  // namespace pivra

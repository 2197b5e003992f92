/*
 * Checks the embed step in layers: the digest text, the extraction of inline scripts, then the
 * plan that uses hashes for both script files and pages, and the source written from it. The plan
 * test builds its expected hashes with csp_sha256_source, so it checks which texts are hashed and
 * where the results go; the digest's own form rests on the fixed values in the first test.
 */
#include "web/embed/embed_plan.h"

#include <gtest/gtest.h>

#include "web/embed/csp_hash.h"
#include "web/embed/inline_scripts.h"

namespace pivra {
namespace {

TEST(CspHash, KnownDigestsInPolicyForm) {
  // SHA-256 test vectors: "abc" and the empty text.
  EXPECT_EQ(csp_sha256_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  EXPECT_EQ(csp_sha256_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  // A 32-byte digest takes 44 base64 characters; the opening quote with sha256- adds 8 and the
  // closing quote 1, making 53.
  EXPECT_EQ(csp_sha256_source("console.log(1)").size(), 53u);
}

TEST(InlineScripts, OnlyScriptsWithoutSource) {
  struct Case {
    std::string html;
    std::vector<std::string> scripts;
  };
  const Case cases[] = {
      {R"(<script type="module" crossorigin src="/assets/a.js"></script>)", {}},
      {R"(<script>alert(1)</script>)", {"alert(1)"}},
      {R"(<SCRIPT type="module">go()</SCRIPT>)", {"go()"}},
      {R"(<script data-src="x">inline()</script>)", {"inline()"}},
      {R"(<script title="no src here">t()</script><script src=a.js></script>)", {"t()"}},
      {R"(<scripts>not a script</scripts>)", {}},
      {R"(<link rel="modulepreload" href="/assets/a.js"><div id="root"></div>)", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(inline_scripts(c.html), c.scripts) << c.html;
}

TEST(EmbedPlan, KeysSortedScriptsHashedPagesListed) {
  auto result = plan_embedding({
      {"/index.html", "<script>boot()</script><div id=\"root\"></div>"},
      {"/assets/b-22222222.js", "export const b = 2;"},
      {"/assets/a-11111111.js", "export const a = 1;"},
      {"/assets/a-11111111.css", "body{}"},
      {"/draw.html", "<div id=\"root\"></div>"},
  });
  ASSERT_TRUE(result.errors.empty());
  const EmbedPlan& plan = result.plan;
  std::vector<std::string> keys;
  for (const auto& file : plan.files) keys.push_back(file.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"/assets/a-11111111.css", "/assets/a-11111111.js", "/assets/b-22222222.js",
                                            "/draw.html", "/index.html"}));
  std::vector<std::string> expected_hashes = {csp_sha256_source("export const a = 1;"),
                                              csp_sha256_source("export const b = 2;")};
  // Digest order need not follow key order, so the expected list is sorted before comparing. The
  // exact match also keeps the hash of boot() out of script_hashes.
  std::sort(expected_hashes.begin(), expected_hashes.end());
  EXPECT_EQ(plan.script_hashes, expected_hashes);
  EXPECT_EQ(plan.page_hashes.at("/index.html"), (std::vector<std::string>{csp_sha256_source("boot()")}));
  // A page without inline scripts still needs an entry, since at() throws on a missing key.
  EXPECT_TRUE(plan.page_hashes.at("/draw.html").empty());
  // Index 1 is the a-11111111.js file, because its .css sibling sorts first.
  EXPECT_EQ(plan.files[1].plain_size, std::string("export const a = 1;").size());

  const std::string source = write_asset_table(plan);
  EXPECT_NE(source.find("const EmbeddedAssets& embedded_assets()"), std::string::npos);
  EXPECT_NE(source.find("{\"/draw.html\", {}}"), std::string::npos);
  // In key order /draw.html is page 0 and /index.html page 1.
  EXPECT_NE(source.find("{\"/index.html\", page_1_hashes}"), std::string::npos);
}

TEST(EmbedPlan, KeyWithoutLeadingSlashIsRefused) {
  auto result = plan_embedding({{"index.html", "x"}});
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].message, "index.html: a key must begin with \"/\"");
}

}  // namespace
}  // namespace pivra

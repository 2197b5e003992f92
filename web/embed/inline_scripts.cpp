/*
 * Scans the page left to right, pairing a script start tag with the next closing tag and keeping
 * the text between them when the tag has no src. The search runs on a lowercased copy whose byte
 * offsets match the original's. An unfinished tag or a missing closing tag ends the scan, and
 * earlier finds are still returned.
 */
#include "web/embed/inline_scripts.h"

#include <algorithm>
#include <cctype>

namespace pivra {
namespace {

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool is_name_end(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || c == '>' || c == '/';
}

// Whether the start tag's attributes name src (as a whole attribute name, not inside a value).
bool has_src_attribute(std::string_view tag) {
  std::size_t i = 0;
  while (i < tag.size()) {
    char c = tag[i];
    if (c == '"' || c == '\'') {
      std::size_t close = tag.find(c, i + 1);
      if (close == std::string_view::npos) return false;
      i = close + 1;
      continue;
    }
    // Requiring whitespace before the name rules out data-src, where a hyphen precedes it. The
    // caller's slice starts right after the tag name, so that whitespace is included.
    if (tag.compare(i, 3, "src") == 0 && i > 0 && std::isspace(static_cast<unsigned char>(tag[i - 1])) &&
        (i + 3 == tag.size() || tag[i + 3] == '=' || is_name_end(tag[i + 3]))) {
      return true;
    }
    ++i;
  }
  return false;
}

}  // namespace

std::vector<std::string> inline_scripts(std::string_view html) {
  // Tags are matched case-insensitively; the script text itself is taken from the original bytes.
  const std::string lower = lower_ascii(html);
  std::vector<std::string> scripts;
  std::size_t at = 0;
  while ((at = lower.find("<script", at)) != std::string::npos) {
    std::size_t name_end = at + 7;
    if (name_end < lower.size() && !is_name_end(lower[name_end])) {
      at = name_end;
      continue;
    }
    std::size_t tag_end = lower.find('>', name_end);
    if (tag_end == std::string::npos) break;
    std::size_t close = lower.find("</script", tag_end + 1);
    if (close == std::string::npos) break;
    std::string_view tag(lower.data() + name_end, tag_end - name_end);
    // With alert(1) in a bare script tag at offset 0, tag_end is 7 and close is 16, giving 8 bytes
    // from offset 8.
    if (!has_src_attribute(tag)) scripts.emplace_back(html.substr(tag_end + 1, close - tag_end - 1));
    at = close + 8;
  }
  return scripts;
}

}  // namespace pivra

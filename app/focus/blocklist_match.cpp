/*
 * Decides whether the application in front falls under a blocklist entry, by its program stem or
 * by a name found in the window title. Entries are normalized and tried in list order, and the
 * first hit returns the entry as it stands in the list, not its cleaned key.
 */
#include "app/focus/blocklist_match.h"

#include "core/focus/app_name.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::size_t kShortestTitleWord = 3;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point that ends right before `at`, or none at the start.
std::optional<char32_t> char_before(std::string_view text, std::size_t at) {
  if (at == 0) return std::nullopt;
  // Steps back over UTF-8 continuation bytes to the lead byte: for a two-byte letter ending right
  // before 5, start goes from 4 to 3.
  std::size_t start = at - 1;
  while (start > 0 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
  std::optional<std::u32string> decoded = decode_utf8(text.substr(start, at - start));
  if (!decoded || decoded->empty()) return U'\uFFFD';
  return decoded->front();
}

// The code point that starts at `at`, or none at the end.
std::optional<char32_t> char_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::nullopt;
  std::size_t end = at + 1;
  while (end < text.size() && is_continuation(static_cast<unsigned char>(text[end]))) ++end;
  std::optional<std::u32string> decoded = decode_utf8(text.substr(at, end - at));
  if (!decoded || decoded->empty()) return U'\uFFFD';
  return decoded->front();
}

bool word_edge(std::optional<char32_t> c) { return !c || !is_alphanumeric(*c); }

bool stands_as_word(std::string_view title, std::string_view key) {
  // A hit inside a longer word does not end the search: with key "code", the title "decode code"
  // fails at 2 and matches at 7. The key must not be empty, or the search would not advance.
  for (std::size_t at = title.find(key); at != std::string_view::npos; at = title.find(key, at + key.size())) {
    if (word_edge(char_before(title, at)) && word_edge(char_at(title, at + key.size()))) return true;
  }
  return false;
}

} // namespace

std::optional<std::string> find_blocklist_hit(const std::vector<std::string>& blocklist, std::string_view process_stem,
                                              std::string_view window_title) {
  for (const std::string& entry : blocklist) {
    const std::string key = normalize_app_name(entry);
    if (key.empty()) continue;
    if (key == process_stem) return entry;
    // A one- or two-character name can match by stem alone, so the stem test has to come before
    // this skip.
    if (count_code_points(key) < kShortestTitleWord) continue;
    if (stands_as_word(window_title, key)) return entry;
  }
  return std::nullopt;
}

} // namespace pivra

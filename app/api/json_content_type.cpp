/*
 * Decides whether a Content-Type value names JSON by eating a string_view from the front: type
 * token, slash, subtype token, then parameters. Each helper shortens the view it is given, so the
 * calls have to follow the order of the grammar, and whatever stays after the subtype must read as
 * parameters. Nothing is copied; the tokens point into the caller's bytes.
 */
#include "app/api/json_content_type.h"

#include <cctype>
#include <string>

namespace pivra {
namespace {

// RFC 9110 token characters.
bool is_token_char(char c) {
  // The cast matters: isalnum is undefined for a negative char, which a byte above 0x7F can be.
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// An empty result means `text` did not start with a token character; callers treat that as
// malformed.
std::string_view take_token(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && is_token_char(text[n])) ++n;
  std::string_view token = text.substr(0, n);
  text.remove_prefix(n);
  return token;
}

void skip_blanks(std::string_view& text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         equals_ignoring_case(text.substr(text.size() - suffix.size()), suffix);
}

// A quoted-string parameter value; leaves `text` after the closing quote.
bool skip_quoted(std::string_view& text) {
  // The caller has already seen the opening quote, so `text` is not empty here.
  text.remove_prefix(1);
  while (!text.empty()) {
    const char c = text.front();
    text.remove_prefix(1);
    if (c == '"') return true;
    if (c == '\\') {
      // A backslash as the last byte escapes nothing, so the string is unterminated.
      if (text.empty()) return false;
      text.remove_prefix(1);
    }
  }
  return false;
}

bool parameters_are_well_formed(std::string_view text) {
  skip_blanks(text);
  while (!text.empty()) {
    if (text.front() != ';') return false;
    text.remove_prefix(1);
    skip_blanks(text);
    if (text.empty()) return true;  // a trailing ";" is tolerated
    // For "; charset=utf-8" this takes "charset", leaving "=utf-8". Blanks around "=" are refused,
    // since none are skipped there.
    if (take_token(text).empty()) return false;
    if (text.empty() || text.front() != '=') return false;
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '"') {
      if (!skip_quoted(text)) return false;
    } else if (take_token(text).empty()) {
      return false;
    }
    skip_blanks(text);
  }
  return true;
}

}  // namespace

bool is_json_content_type(std::string_view value) {
  skip_blanks(value);
  const std::string_view type = take_token(value);
  if (type.empty() || value.empty() || value.front() != '/') return false;
  value.remove_prefix(1);
  const std::string_view subtype = take_token(value);
  if (subtype.empty() || !parameters_are_well_formed(value)) return false;
  return equals_ignoring_case(type, "application") &&
         (equals_ignoring_case(subtype, "json") || ends_with_ignoring_case(subtype, "+json"));
}

}  // namespace pivra

/*
 * Turns the query text of a usage request into an optional day count. Pieces are separated before
 * they are decoded, so an escaped "&" or "=" stays part of a name or value. A missing "days"
 * leaves the count unset, while an empty or unusable one is an error.
 */
#include "app/focus/usage_query.h"

#include <algorithm>
#include <charconv>

#include "app/api/api_routes.h"

namespace pivra {
namespace {

// Digits with an optional leading "+"; nothing else.
std::optional<std::uint32_t> read_days(std::string_view text) {
  // A literal "+" has already become a blank by now, so only "%2B7" arrives here as "+7";
  // "days=+7" is refused.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint32_t value = 0;
  // The digits are checked already, so this catches overflow: 4294967296 is refused, not wrapped
  // to 0.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string form_decode(std::string_view text) {
  // Blanks first: an escaped "+" ("%2B") stays a "+".
  std::string blanks(text);
  std::replace(blanks.begin(), blanks.end(), '+', ' ');
  return percent_decode(blanks);
}

Result<UsageQuery> read_usage_query(std::string_view query) {
  UsageQuery read;
  bool seen = false;
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view piece = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    if (form_decode(piece.substr(0, eq)) != "days") continue;
    if (seen) return Error{"duplicate field `days`"};
    seen = true;
    const std::string value = eq == std::string_view::npos ? std::string() : form_decode(piece.substr(eq + 1));
    read.days = read_days(value);
    if (!read.days) return Error{"days: expected a whole number from 0 to 4294967295"};
  }
  return read;
}

}  // namespace pivra

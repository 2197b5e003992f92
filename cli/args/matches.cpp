/*
 * Looks up arguments by id; the take methods move values out and erase the entry, so a second take
 * of the same id finds nothing.
 */
#include "cli/args/matches.h"

namespace pivra::cli {

bool Matches::flag(std::string_view id) const {
  auto it = args.find(id);
  // An entry alone is not enough, as a default creates one with 0 occurrences.
  return it != args.end() && it->second.occurrences > 0;
}

std::optional<std::string> Matches::take_value(std::string_view id) {
  auto it = args.find(id);
  if (it == args.end() || it->second.values.empty()) return std::nullopt;
  std::string value = std::move(it->second.values.front());
  args.erase(it);
  return value;
}

std::vector<std::string> Matches::take_values(std::string_view id) {
  auto it = args.find(id);
  if (it == args.end()) return {};
  std::vector<std::string> values = std::move(it->second.values);
  args.erase(it);
  return values;
}

} // namespace pivra::cli

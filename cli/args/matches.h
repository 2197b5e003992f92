#pragma once
// What the parser found on a command line, by argument id, before it is
// turned into the typed records. Every value is still the text the user typed.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pivra::cli {

struct ArgValues {
  std::vector<std::string> values;
  std::size_t occurrences = 0;  // 0 when the values are the default
};

struct Matches {
  std::map<std::string, ArgValues, std::less<>> args;
  std::string subcommand;        // empty when the command has none
  std::unique_ptr<Matches> sub;  // the chosen subcommand's own matches

  bool has(std::string_view id) const { return args.find(id) != args.end(); }
  bool flag(std::string_view id) const;
  // Moves the single value out; absent when neither given nor defaulted.
  std::optional<std::string> take_value(std::string_view id);
  // Moves every value out, in the order given; empty when none.
  std::vector<std::string> take_values(std::string_view id);
};

} // namespace pivra::cli

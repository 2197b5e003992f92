/*
 * Reads the arguments of one command out of its JSON object and turns the first value that cannot
 * be used into a refusal. Each public reader fetches its value through `required` or `optional`,
 * checks the JSON type and then converts it; `whole_number` does the range check for the integer
 * readers. `refusal_` is the state they share: once it is set, both fetchers return null, so the
 * remaining reads fall through to empty values without looking at the arguments. An empty value
 * alone therefore proves nothing, and a handler has to ask `failed()`.
 */
#include "app/shell/command_call.h"

#include <limits>

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kExpectedText = "expected a string";
constexpr std::string_view kExpectedBoolean = "expected a boolean";
constexpr std::string_view kExpectedNumber = "expected a number";
constexpr std::string_view kExpectedU32 = "expected a whole number from 0 to 4294967295";
constexpr std::string_view kExpectedU64 = "expected a whole number from 0 to 18446744073709551615";
constexpr std::string_view kExpectedPercent = "expected a whole number from 0 to 255";
constexpr std::string_view kExpectedTexts = "expected a list of strings";
constexpr std::string_view kExpectedNumbers = "expected a list of numbers";

// A non-negative JSON integer no greater than `max`; floats are refused even
// when they hold a whole value.
std::optional<std::uint64_t> whole_number(const Json& value, std::uint64_t max) {
  // The parser stores non-negative integers as unsigned, so text from a page comes through here,
  // up to the full 64 bits.
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n <= max) return n;
    return std::nullopt;
  }
  // Reached by negative numbers and by values that C++ code built from a signed int. The sign is
  // tested before the cast: -1 would otherwise become 18446744073709551615 and pass the u64 limit.
  if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    if (n >= 0 && static_cast<std::uint64_t>(n) <= max) return static_cast<std::uint64_t>(n);
  }
  return std::nullopt;
}

} // namespace

std::string argument_refusal(std::string_view command, std::string_view key, std::string_view reason) {
  return fmt::format("invalid argument \"{}\" for command \"{}\": {}", key, command, reason);
}

CommandCall::CommandCall(AppHandle app, std::string command, Json args, std::string window)
    : app_(std::move(app)), command_(std::move(command)), args_(std::move(args)), window_(std::move(window)) {}

// Arguments that are no object count as lacking the key, so `[1]` gives nullopt from an optional
// reader and a missing key from a required one. The pointer leads into `args_` and lives no longer
// than this call object.
const Json* CommandCall::optional(std::string_view key) {
  if (failed() || !args_.is_object()) return nullptr;
  auto found = args_.find(key);
  if (found == args_.end() || found->is_null()) return nullptr;
  return &*found;
}

const Json* CommandCall::required(std::string_view key) {
  if (failed()) return nullptr;
  const Json* value = optional(key);
  if (!value) refuse(key, "missing required key");
  return value;
}

void CommandCall::refuse(std::string_view key, std::string_view reason) {
  if (!failed()) refusal_ = CommandError{argument_refusal(command_, key, reason)};
}

void CommandCall::refuse_state(std::string_view type) {
  if (!failed()) refusal_ = CommandError{fmt::format("command \"{}\" needs state {}, which is not registered", command_, type)};
}

std::string CommandCall::text(std::string_view key) {
  const Json* value = required(key);
  if (!value) return {};
  if (!value->is_string()) {
    refuse(key, kExpectedText);
    return {};
  }
  return value->get<std::string>();
}

bool CommandCall::boolean(std::string_view key) {
  const Json* value = required(key);
  if (!value) return false;
  if (!value->is_boolean()) {
    refuse(key, kExpectedBoolean);
    return false;
  }
  return value->get<bool>();
}

double CommandCall::number(std::string_view key) {
  const Json* value = required(key);
  if (!value) return 0;
  if (!value->is_number()) {
    refuse(key, kExpectedNumber);
    return 0;
  }
  return value->get<double>();
}

std::uint32_t CommandCall::whole_u32(std::string_view key) {
  const Json* value = required(key);
  if (!value) return 0;
  auto n = whole_number(*value, std::numeric_limits<std::uint32_t>::max());
  if (!n) refuse(key, kExpectedU32);
  // Narrowing loses nothing: `n` is at most 4294967295, or 0 after a refusal.
  return static_cast<std::uint32_t>(n.value_or(0));
}

std::uint64_t CommandCall::whole_u64(std::string_view key) {
  const Json* value = required(key);
  if (!value) return 0;
  auto n = whole_number(*value, std::numeric_limits<std::uint64_t>::max());
  if (!n) refuse(key, kExpectedU64);
  return n.value_or(0);
}

std::uint8_t CommandCall::percent(std::string_view key) {
  const Json* value = required(key);
  if (!value) return 0;
  // The limit is that of the byte returned, so 300 is refused here instead of being cut to 44 by
  // the cast below.
  auto n = whole_number(*value, 255);
  if (!n) refuse(key, kExpectedPercent);
  return static_cast<std::uint8_t>(n.value_or(0));
}

std::vector<std::string> CommandCall::texts(std::string_view key) {
  const Json* value = required(key);
  if (!value) return {};
  std::vector<std::string> list;
  if (value->is_array()) {
    for (const Json& item : *value) {
      // Stopping at the first wrong item leaves `list` shorter than the array, which the size test
      // below catches: ["a",1] gives 1 against 2. An empty array gives 0 against 0 and is
      // accepted.
      if (!item.is_string()) break;
      list.push_back(item.get<std::string>());
    }
    if (list.size() == value->size()) return list;
  }
  refuse(key, kExpectedTexts);
  return {};
}

std::optional<std::vector<double>> CommandCall::optional_numbers(std::string_view key) {
  const Json* value = optional(key);
  if (!value) return std::nullopt;
  std::vector<double> list;
  if (value->is_array()) {
    for (const Json& item : *value) {
      if (!item.is_number()) break;
      list.push_back(item.get<double>());
    }
    if (list.size() == value->size()) return list;
  }
  // This nullopt means refused, the one at the top means absent; `failed()` tells them apart.
  refuse(key, kExpectedNumbers);
  return std::nullopt;
}

std::optional<std::string> CommandCall::optional_text(std::string_view key) {
  const Json* value = optional(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) {
    refuse(key, kExpectedText);
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<bool> CommandCall::optional_boolean(std::string_view key) {
  const Json* value = optional(key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) {
    refuse(key, kExpectedBoolean);
    return std::nullopt;
  }
  return value->get<bool>();
}

std::optional<std::uint32_t> CommandCall::optional_u32(std::string_view key) {
  const Json* value = optional(key);
  if (!value) return std::nullopt;
  auto n = whole_number(*value, std::numeric_limits<std::uint32_t>::max());
  if (!n) {
    refuse(key, kExpectedU32);
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*n);
}

std::optional<std::uint64_t> CommandCall::optional_u64(std::string_view key) {
  const Json* value = optional(key);
  if (!value) return std::nullopt;
  auto n = whole_number(*value, std::numeric_limits<std::uint64_t>::max());
  if (!n) {
    refuse(key, kExpectedU64);
    return std::nullopt;
  }
  return *n;
}

} // namespace pivra

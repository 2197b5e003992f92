#pragma once
// Numbers kept as they were written, for writing another program's JSON file
// back with every value we do not own unchanged. A number may be spelled in
// a way no double or 64-bit integer gives back (an integer of 20 digits, 1e2,
// -0, 0.1000000000000000055511151231257827), so its text is kept: in the
// nlohmann tree such a number stands as a binary value of subtype
// kNumberTextSubtype holding its text. Binary values never come out of JSON
// text, so nothing read can be taken for one.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/json/json_value.h"

namespace pivra {

inline constexpr std::uint8_t kNumberTextSubtype = 'n';

// Like to_ordered_json, but every number holds its text from `source`, the
// text `value` was parsed from.
nlohmann::ordered_json to_ordered_json_keeping_numbers(const JsonValue& value, std::string_view source);

// Pretty text in nlohmann's layout (two-space indentation, ": " after keys,
// "{}" and "[]" when empty), kept numbers written as their text.
std::string dump_keeping_numbers(const nlohmann::ordered_json& value);

} // namespace pivra

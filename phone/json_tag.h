#pragma once
// Pieces the link's readers add to the shared strict JSON reader.

#include "core/base/result.h"
#include "core/json/json_error.h"
#include "core/json/json_value.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace pivra {

// The index in `tags` named by the object's one "type" key, which must be a
// string; "type" twice, missing or naming no tag is an error.
Result<std::size_t, JsonError> read_type_tag(const JsonValue& object, std::span<const std::string_view> tags);

// An integer from 0 to 255; fractions (1.0 included) and negatives refused.
Result<std::uint8_t, JsonError> read_u8(const JsonValue& value);

// A string equal to one of `names` (exact case); its index.
Result<std::size_t, JsonError> read_name(const JsonValue& value, std::span<const std::string_view> names);

} // namespace pivra

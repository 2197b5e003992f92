#pragma once
// Bridge to nlohmann::ordered_json for callers that need a generic value
// (settings, page payloads). Kept apart so that the strict reader does not
// pull nlohmann into every file that reads a record.

#include <nlohmann/json.hpp>

#include "core/json/json_value.h"

namespace pivra {

// Object keys keep their text order; of a repeated key the last value wins.
nlohmann::ordered_json to_ordered_json(const JsonValue& value);

} // namespace pivra

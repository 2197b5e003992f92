#pragma once
// Reads a whole text as one JSON document. Only blanks may follow the value
// ("trailing characters" otherwise). Syntax errors carry serde_json's texts
// and positions ("EOF while parsing an object at line 1 column 1",
// "expected `,` or `}` at line 3 column 5", ...). Strings must be valid UTF-8.

#include <cstdint>
#include <string_view>

#include "core/base/result.h"
#include "core/json/json_error.h"
#include "core/json/json_value.h"

namespace pivra {

struct JsonParseOptions {
    // Counted like serde_json: each array or object takes one level, and the
    // container that would use up the last level is refused ("recursion limit
    // exceeded"), so the default admits 127 nested containers.
    std::uint32_t recursion_limit = 128;
};

Result<JsonValue, JsonError> parse_json(std::string_view text, const JsonParseOptions& options = {});

} // namespace pivra

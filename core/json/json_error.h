#pragma once
// The one error of every JSON reader: a message in the serde_json wording,
// the position where the problem was found, and the path of the field that
// held it ("actions[0].id"; empty at the top level).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/json/json_value.h"

namespace pivra {

enum class JsonErrorKind : std::uint8_t {
    syntax,  // not JSON
    eof,     // the text ended inside a value
    data,    // JSON, but not of the record's shape
};

struct JsonError {
    JsonErrorKind kind = JsonErrorKind::data;
    std::string message;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::string path;

    // "{message} at line {line} column {column}".
    std::string text() const;
};

JsonError json_error(JsonErrorKind kind, std::string message, JsonPosition at);

// Descriptions used inside the messages.
// The found value: "null", "boolean `true`", "integer `5`", "floating point `1.5`",
// "string \"x\"", "map", "sequence".
std::string describe_found(const JsonValue& value);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string describe_names(std::span<const std::string_view> names);
// serde's rendering of a double ("1.0", "0.4", "1e20", "1.5e-7"); shared with the writer.
std::string format_json_double(double value);
// The same for a 32-bit value: the shortest text that reads back as that float.
std::string format_json_float(float value);

// The data errors, positioned where a streaming reader would have stopped.
JsonError missing_field_error(std::string_view field, const JsonValue& object);
JsonError unknown_field_error(std::string_view field, std::span<const std::string_view> expected, const JsonMember& member);
JsonError duplicate_field_error(const JsonMember& member);
JsonError unknown_variant_error(std::string_view variant, std::span<const std::string_view> expected, JsonPosition at);
JsonError invalid_type_error(const JsonValue& found, std::string_view expected);
JsonError invalid_value_error(const JsonValue& found, std::string_view expected);

// Prefixes an error's path with the key or the list index that held it.
JsonError& prefix_path_key(JsonError& error, std::string_view key);
JsonError& prefix_path_index(JsonError& error, std::size_t index);

} // namespace pivra

#pragma once
// The layout of JSON text written from a nlohmann value: compact, or pretty
// in nlohmann's own style (two-space indentation, ": " after keys, "{}" and
// "[]" for empty containers, no final line break). How each scalar is spelled
// is the caller's choice, so one layout serves every writer.

#include <string>

#include <nlohmann/json.hpp>

namespace pivra {

enum class JsonLayout { compact, pretty };

// Appends the text of a value that is neither an object nor an array.
using JsonScalarWriter = void (*)(std::string& out, const nlohmann::ordered_json& value);

// Keys are written as nlohmann writes strings (invalid UTF-8 as U+FFFD).
std::string write_json_layout(const nlohmann::ordered_json& value, JsonLayout layout, JsonScalarWriter scalar);

// A string as nlohmann writes it, invalid UTF-8 replaced by U+FFFD.
void append_json_string(std::string& out, const std::string& value);

} // namespace pivra

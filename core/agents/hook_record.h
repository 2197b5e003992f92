#pragma once
// Reading the agents' payload records (HookInput, Codex's notify payload,
// Gemini CLI's payload) by the rules of a derived record reader: every field
// may be missing; a text field takes a string only (null refuses the
// payload), an optional text a string or null, an optional value anything
// (null meaning none); unknown keys are ignored; an array fills the fields by
// position. Failures carry no message: an unreadable payload is no event.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json/json_value.h"

namespace pivra {

enum class FieldKind : std::uint8_t { text, optional_text, optional_value };

struct FieldSpec {
    std::string_view key;
    FieldKind kind;
};

// What a record reader does with a key that occurs twice in the object.
enum class RepeatedKeys : std::uint8_t {
    refuse,     // read straight from the payload text
    last_wins,  // read from a parsed JSON value, where the later key replaced the earlier one
};

// One read field: text for text kinds, value for optional_value.
struct FieldValue {
    std::optional<std::string> text;
    std::optional<nlohmann::ordered_json> value;
};

// The fields in the order of `fields`, or none when the record is unreadable.
std::optional<std::vector<FieldValue>> read_payload_record(const JsonValue& value, std::span<const FieldSpec> fields,
                                                           RepeatedKeys repeated);

// Every leading byte-order mark (U+FEFF) removed.
std::string_view strip_byte_order_marks(std::string_view text);

} // namespace pivra

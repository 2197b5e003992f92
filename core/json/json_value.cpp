/*
 * Converts the number field selected by the kind to a double, with 0.0 for non-numbers, and finds
 * members by linear scan, so a repeated key gives its first value.
 */
#include "core/json/json_value.h"

namespace pivra {

double JsonValue::as_double() const {
    switch (kind) {
    case JsonKind::unsigned_integer: return static_cast<double>(unsigned_integer);
    case JsonKind::signed_integer: return static_cast<double>(signed_integer);
    case JsonKind::floating: return floating;
    default: return 0.0;
    }
}

const JsonValue* JsonValue::find(std::string_view key) const {
    for (const auto& member : members) {
        if (member.key == key) return &member.value;
    }
    return nullptr;
}

} // namespace pivra

/*
 * Copies a parsed JSON tree into an nlohmann value by recursing through arrays and objects, each
 * number keeping the integer or floating kind it was parsed as.
 */
#include "core/json/json_nlohmann.h"

namespace pivra {

nlohmann::ordered_json to_ordered_json(const JsonValue& value) {
    switch (value.kind) {
    case JsonKind::null: return nullptr;
    case JsonKind::boolean: return value.boolean;
    case JsonKind::unsigned_integer: return value.unsigned_integer;
    case JsonKind::signed_integer: return value.signed_integer;
    case JsonKind::floating: return value.floating;
    case JsonKind::string: return value.string;
    case JsonKind::array: {
        auto out = nlohmann::ordered_json::array();
        for (const auto& item : value.items) out.push_back(to_ordered_json(item));
        return out;
    }
    case JsonKind::object: {
        auto out = nlohmann::ordered_json::object();
        // Assigning through the key overwrites in place: members b:1, a:2, b:3 become b:3, a:2.
        for (const auto& member : value.members) out[member.key] = to_ordered_json(member.value);
        return out;
    }
    }
    return nullptr;
}

} // namespace pivra

/*
 * Picks one JSON value apart into a variant index or a byte and answers anything else with a
 * JsonError; read_type_tag finds the "type" member and leaves the matching of its value to
 * read_name.
 */
#include "phone/json_tag.h"

#include "core/json/json_reader.h"

namespace pivra {

Result<std::size_t, JsonError> read_type_tag(const JsonValue& object, std::span<const std::string_view> tags) {
    if (object.kind != JsonKind::object) return invalid_type_error(object, "internally tagged enum");
    const JsonMember* tag = nullptr;
    for (const auto& member : object.members) {
        // The loop goes on after a match, so {"type":"ping","type":"call"} is refused instead of
        // the first one winning.
        if (member.key != "type") continue;
        if (tag) return duplicate_field_error(member);
        tag = &member;
    }
    if (!tag) return json_error(JsonErrorKind::data, "missing field `type`", object.end);
    auto index = read_name(tag->value, tags);
    if (!index) {
        JsonError error = index.take_error();
        return std::move(prefix_path_key(error, "type"));
    }
    return *index;
}

Result<std::uint8_t, JsonError> read_u8(const JsonValue& value) {
    auto number = read_u64(value);
    if (!number) {
        JsonError error = number.take_error();
        // Keep the wording of the type being read.
        if (value.kind == JsonKind::signed_integer) return invalid_value_error(value, "u8");
        // A string or a fraction has the wrong type, while a negative integer has the right type
        // and a wrong value.
        if (value.kind != JsonKind::unsigned_integer) return invalid_type_error(value, "u8");
        return error;
    }
    // 255 passes; 256 must stop here, as the cast below would turn it into 0.
    if (*number > UINT8_MAX) return invalid_value_error(value, "u8");
    return static_cast<std::uint8_t>(*number);
}

Result<std::size_t, JsonError> read_name(const JsonValue& value, std::span<const std::string_view> names) {
    if (value.kind != JsonKind::string) return invalid_type_error(value, "variant identifier");
    for (std::size_t i = 0; i < names.size(); ++i)
        if (value.string == names[i]) return i;
    return unknown_variant_error(value.string, names, value.end);
}

} // namespace pivra

/*
 * Turns a parsed JSON object or array into one result per requested field. A first pass notes
 * which value belongs to each field, by key or by position; a second converts each noted value by
 * its field's kind, and one misfit refuses the whole record.
 */
#include "core/agents/hook_record.h"

#include "core/json/json_nlohmann.h"

namespace pivra {
namespace {

std::optional<FieldValue> read_field(const JsonValue* found, FieldKind kind) {
    FieldValue out;
    // A null pointer means an absent key, not a JSON null: an absent text field becomes the empty
    // string, while an explicit null there refuses the record.
    if (found == nullptr) {
        if (kind == FieldKind::text) out.text = std::string();
        return out;
    }
    switch (kind) {
    case FieldKind::text:
        if (found->kind != JsonKind::string) return std::nullopt;
        out.text = found->string;
        return out;
    case FieldKind::optional_text:
        if (found->is_null()) return out;
        if (found->kind != JsonKind::string) return std::nullopt;
        out.text = found->string;
        return out;
    case FieldKind::optional_value:
        if (!found->is_null()) out.value = to_ordered_json(*found);
        return out;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<FieldValue>> read_payload_record(const JsonValue& value, std::span<const FieldSpec> fields,
                                                           RepeatedKeys repeated) {
    std::vector<const JsonValue*> found(fields.size(), nullptr);
    if (value.kind == JsonKind::object) {
        for (const JsonMember& member : value.members) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i].key != member.key) continue;
                // Under last_wins the pointer is overwritten, so {"a":1,"a":2} leaves 2.
                if (found[i] != nullptr && repeated == RepeatedKeys::refuse) return std::nullopt;
                found[i] = &member.value;
                break;
            }
        }
    } else if (value.kind == JsonKind::array) {
        // A longer array would write past `found`; a shorter one leaves the trailing slots null,
        // read as absent.
        if (value.items.size() > fields.size()) return std::nullopt;
        for (std::size_t i = 0; i < value.items.size(); ++i) found[i] = &value.items[i];
    } else {
        return std::nullopt;
    }

    std::vector<FieldValue> out;
    out.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto field = read_field(found[i], fields[i].kind);
        if (!field) return std::nullopt;
        out.push_back(std::move(*field));
    }
    return out;
}

std::string_view strip_byte_order_marks(std::string_view text) {
    // substr clamps, so text shorter than the mark compares unequal and ends the loop.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    while (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());
    return text;
}

} // namespace pivra

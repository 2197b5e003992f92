/*
 * Picks one string out of a JSON object by walking a caller-ordered key list, so key order is
 * preference: with {"a": 5, "b": "x"} and keys a, b the result is "x".
 */
#include "core/agents/hook_input.h"

#include "core/text/unicode.h"

namespace pivra {

std::optional<std::string> first_text_field(const nlohmann::ordered_json& object,
                                            std::span<const std::string_view> keys) {
    if (!object.is_object()) return std::nullopt;
    for (const std::string_view key : keys) {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_string()) continue;
        const auto& text = found->get_ref<const std::string&>();
        if (is_blank(text)) return std::nullopt;
        return text;
    }
    return std::nullopt;
}

} // namespace pivra

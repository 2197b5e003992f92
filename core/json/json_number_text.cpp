/*
 * Converts a parsed tree to nlohmann form with each number replaced by its source text, and writes
 * such a tree back out. The recorded line and column positions are turned into byte offsets, which
 * cut the number's text out of the source. On output the shared layout writer calls back for each
 * scalar, and tagged binary values are written raw.
 */
#include "core/json/json_number_text.h"

#include <vector>

#include "core/json/json_layout.h"

namespace pivra {
namespace {

using json = nlohmann::ordered_json;

// Byte offsets of positions (line, column) in the source text.
class SourceOffsets {
public:
    explicit SourceOffsets(std::string_view source) {
        line_starts_.push_back(0);
        for (std::size_t i = 0; i < source.size(); ++i) {
            if (source[i] == '\n') line_starts_.push_back(i + 1);
        }
    }
    // Lines count from 1 and columns are bytes already passed on the line. With a source of "[", a
    // line break, a space and "12]", position (2, 1) gives 2 + 1 = 3, the offset of the digit 1.
    // Positions from another text would index wrongly.
    std::size_t offset(const JsonPosition& at) const { return line_starts_[at.line - 1] + at.column; }

private:
    std::vector<std::size_t> line_starts_;
};

json convert(const JsonValue& value, std::string_view source, const SourceOffsets& offsets) {
    // Numbers of all three kinds leave here, so the default case below is reached only by null.
    if (value.is_number()) {
        const std::size_t begin = offsets.offset(value.begin);
        const std::string_view text = source.substr(begin, offsets.offset(value.end) - begin);
        return json::binary(std::vector<std::uint8_t>(text.begin(), text.end()), kNumberTextSubtype);
    }
    switch (value.kind) {
    case JsonKind::array: {
        json out = json::array();
        for (const auto& item : value.items) out.push_back(convert(item, source, offsets));
        return out;
    }
    case JsonKind::object: {
        json out = json::object();
        for (const auto& member : value.members) out[member.key] = convert(member.value, source, offsets);
        return out;
    }
    case JsonKind::string: return value.string;
    case JsonKind::boolean: return value.boolean;
    default: return nullptr;
    }
}

// Kept numbers as their text; every other scalar as nlohmann writes it.
void append_scalar(std::string& out, const json& value) {
    if (value.is_binary()) {
        const auto& bytes = value.get_binary();
        if (bytes.has_subtype() && bytes.subtype() == kNumberTextSubtype) {
            out.append(bytes.begin(), bytes.end());
            return;
        }
    }
    out += value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

json to_ordered_json_keeping_numbers(const JsonValue& value, std::string_view source) {
    return convert(value, source, SourceOffsets(source));
}

std::string dump_keeping_numbers(const json& value) {
    return write_json_layout(value, JsonLayout::pretty, append_scalar);
}

} // namespace pivra

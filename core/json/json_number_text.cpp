#include "core/json/json_number_text.h"

#include <vector>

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
    std::size_t offset(const JsonPosition& at) const { return line_starts_[at.line - 1] + at.column; }

private:
    std::vector<std::size_t> line_starts_;
};

json convert(const JsonValue& value, std::string_view source, const SourceOffsets& offsets) {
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

std::string scalar_text(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

void write_pretty(const json& value, std::size_t depth, std::string& out) {
    const std::string inner((depth + 1) * 2, ' ');
    switch (value.type()) {
    case json::value_t::object: {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first) out += ",\n";
            first = false;
            out += inner + scalar_text(json(key)) + ": ";
            write_pretty(item, depth + 1, out);
        }
        out += "\n" + std::string(depth * 2, ' ') + "}";
        return;
    }
    case json::value_t::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        bool first = true;
        for (const auto& item : value) {
            if (!first) out += ",\n";
            first = false;
            out += inner;
            write_pretty(item, depth + 1, out);
        }
        out += "\n" + std::string(depth * 2, ' ') + "]";
        return;
    }
    case json::value_t::binary: {
        const auto& bytes = value.get_binary();
        if (bytes.has_subtype() && bytes.subtype() == kNumberTextSubtype) {
            out.append(bytes.begin(), bytes.end());
            return;
        }
        break;
    }
    default: break;
    }
    out += scalar_text(value);
}

} // namespace

json to_ordered_json_keeping_numbers(const JsonValue& value, std::string_view source) {
    return convert(value, source, SourceOffsets(source));
}

std::string dump_keeping_numbers(const json& value) {
    std::string out;
    write_pretty(value, 0, out);
    return out;
}

} // namespace pivra

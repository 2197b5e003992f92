/*
 * Writes an nlohmann value as text, compact or indented by two spaces, while the caller decides
 * how scalars look. Writer walks the value recursively and appends to one buffer; containers and
 * keys are laid out here, and every other value, strings included, goes to the scalar function.
 * The depth passed down serves only for the indentation.
 */
#include "core/json/json_layout.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

class Writer {
public:
    Writer(JsonLayout layout, JsonScalarWriter scalar) : pretty_(layout == JsonLayout::pretty), scalar_(scalar) {}

    void write(const Json& value, int depth) {
        switch (value.type()) {
        case Json::value_t::object: write_object(value, depth); break;
        case Json::value_t::array: write_array(value, depth); break;
        default: scalar_(out_, value); break;
        }
    }

    std::string take() { return std::move(out_); }

private:
    void write_object(const Json& value, int depth) {
        if (value.empty()) {
            out_ += "{}";
            return;
        }
        out_ += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            separate(first, depth + 1);
            append_json_string(out_, key);
            out_ += pretty_ ? ": " : ":";
            write(member, depth + 1);
        }
        // Back at the container's own depth, so the closing bracket lines up with the line that
        // opened it; the members stood one level deeper.
        newline(depth);
        out_ += '}';
    }

    void write_array(const Json& value, int depth) {
        if (value.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        bool first = true;
        for (const auto& item : value) {
            separate(first, depth + 1);
            write(item, depth + 1);
        }
        newline(depth);
        out_ += ']';
    }

    void separate(bool& first, int depth) {
        if (!first) out_ += ',';
        first = false;
        newline(depth);
    }

    void newline(int depth) {
        if (!pretty_) return;
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    bool pretty_;
    JsonScalarWriter scalar_;
    std::string out_;
};

} // namespace

std::string write_json_layout(const Json& value, JsonLayout layout, JsonScalarWriter scalar) {
    Writer writer(layout, scalar);
    writer.write(value, 0);
    return writer.take();
}

void append_json_string(std::string& out, const std::string& value) {
    // The false leaves non-ASCII characters unescaped, and `replace` puts U+FFFD for invalid
    // UTF-8, where the default handler would throw.
    out += Json(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace pivra

/*
 * Appends JSON text piece by piece to one output string, without building a document first. Each
 * value or key calls `separate` before writing, and two flags tell it whether a comma is due.
 * Nesting is not checked: the caller must match every begin with its end and follow each key with
 * one value.
 */
#include "core/json/json_writer.h"

#include <charconv>
#include <cmath>

#include "core/json/json_error.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

void append_escaped(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    }
    out.append(text.data() + run, text.size() - run);
}

bool is_ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

} // namespace

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    // The ASCII test comes first and spares plain text the UTF-8 validation; invalid text is
    // sanitized before it is escaped.
    if (is_ascii(text) || is_valid_utf8(text)) {
        append_escaped(out, text);
    } else {
        append_escaped(out, sanitize_utf8(text));
    }
    out += '"';
}

// For {"a":1,"b":2} the first key gets no comma, each value skips it because a key precedes, and
// the second key gets one.
void JsonWriter::separate() {
    if (after_key_) {
        after_key_ = false;
    } else if (!first_) {
        out_ += ',';
    }
    first_ = false;
}

void JsonWriter::begin_object() {
    separate();
    out_ += '{';
    first_ = true;
}

void JsonWriter::end_object() {
    out_ += '}';
    // The closed container was itself an element, so whatever follows it in the parent needs a
    // comma. This also covers an empty container, and is why no stack of flags is needed.
    first_ = false;
}

void JsonWriter::begin_array() {
    separate();
    out_ += '[';
    first_ = true;
}

void JsonWriter::end_array() {
    out_ += ']';
    first_ = false;
}

void JsonWriter::key(std::string_view name) {
    separate();
    append_json_string(out_, name);
    out_ += ':';
    after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
    separate();
    append_json_string(out_, text);
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
    separate();
    // Enough for the longest values: 20 digits unsigned, or a sign and 19 digits.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out_.append(buffer, end);
}

void JsonWriter::signed_integer(std::int64_t value) {
    separate();
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out_.append(buffer, end);
}

void JsonWriter::floating(double value) {
    separate();
    // JSON has no notation for NaN or infinity, so both become null.
    out_ += std::isfinite(value) ? format_json_double(value) : "null";
}

void JsonWriter::floating32(float value) {
    separate();
    out_ += std::isfinite(value) ? format_json_float(value) : "null";
}

void JsonWriter::boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
}

void JsonWriter::null() {
    separate();
    out_ += "null";
}

// The text goes in unchanged, so it must be exactly one complete JSON value.
void JsonWriter::raw(std::string_view json) {
    separate();
    out_ += json;
}

} // namespace pivra

/*
 * Builds the errors that JSON readers return: wording, position and path. The makers of data
 * errors each format a message, choose the position from the value or member at fault, and pass
 * both to json_error, which leaves the path empty. The path then grows from the inside out as
 * callers add the key or index around the failing value. Number formatting lives here too, because
 * messages quote the found value.
 */
#include "core/json/json_error.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "core/text/unicode.h"

namespace pivra {
namespace {

// The text in the form of a debug-printed string: quoted, with quotes,
// backslashes and control characters escaped.
std::string quoted_for_message(std::string_view text) {
    std::string out = "\"";
    const auto decoded = decode_utf8(text);
    // Text that is not valid UTF-8 cannot be walked by character, so it is repaired and quoted
    // without any escaping.
    if (!decoded) return out + sanitize_utf8(text) + "\"";
    for (const char32_t c : *decoded) {
        switch (c) {
        case U'"': out += "\\\""; break;
        case U'\\': out += "\\\\"; break;
        case U'\n': out += "\\n"; break;
        case U'\r': out += "\\r"; break;
        case U'\t': out += "\\t"; break;
        case U'\0': out += "\\0"; break;
        default:
            if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) {
                out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
            } else {
                append_utf8(out, c);
            }
        }
    }
    out += '"';
    return out;
}

JsonPosition after_blanks_before_colon(const JsonMember& member) { return member.key_end; }

} // namespace

std::string JsonError::text() const { return fmt::format("{} at line {} column {}", message, line, column); }

JsonError json_error(JsonErrorKind kind, std::string message, JsonPosition at) {
    return JsonError{kind, std::move(message), at.line, at.column, {}};
}

namespace {

// serde's layout of shortest round-trip digits (scientific text from
// std::to_chars): plain notation for 1e-5 <= |v| < 1e16, exponent otherwise.
template <class Float>
std::string format_json_number(Float value) {
    // NaN and the infinities have no digits to lay out, so they must leave before the text is
    // split at its exponent.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

    char buffer[64];
    // Without a precision argument to_chars gives the fewest digits that read back as the same
    // value, and 64 bytes is ample for that form.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    const std::size_t e_at = sci.find('e');
    std::string digits;
    for (const char c : sci.substr(0, e_at)) {
        if (c != '.') digits += c;
    }
    // atoi accepts the sign that to_chars writes, as in +20 or -07; the copy supplies the
    // terminating null it needs.
    const int exponent = std::atoi(std::string(sci.substr(e_at + 1)).c_str());
    const int length = static_cast<int>(digits.size());
    const int kk = exponent + 1;  // value = 0.digits * 10^kk
    const int k = kk - length;    // value = digits * 10^k
    // Whole numbers: 1e15 has digits "1", kk 16 and k 15, so fifteen zeros and ".0" follow. 1e16
    // has kk 17 and falls through to the exponent form.
    if (k >= 0 && kk <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        // The point falls inside the digits: 12.5 arrives as 1.25e+01, so the digits are "125", kk
        // is 2 and the cut gives "12" and "5".
        out += digits.substr(0, static_cast<std::size_t>(kk));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        out += "0.";
        // Small fractions: 0.00001 has kk -4, so four zeros stand between the point and the digit
        // 1.
        out.append(static_cast<std::size_t>(-kk), '0');
        out += digits;
    } else {
        // Everything else gets an exponent: 1.5e-7 has digits "15" and kk -6, and kk - 1 restores
        // -7. A single digit takes no point, as in 1e20.
        out += digits[0];
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
    return out;
}

} // namespace

std::string format_json_double(double value) { return format_json_number(value); }

// The value must stay a float up to to_chars: 0.1f prints as 0.1, but widened to double it would
// need many more digits.
std::string format_json_float(float value) { return format_json_number(value); }

std::string describe_found(const JsonValue& value) {
    switch (value.kind) {
    case JsonKind::null: return "null";
    case JsonKind::boolean: return value.boolean ? "boolean `true`" : "boolean `false`";
    case JsonKind::unsigned_integer: return fmt::format("integer `{}`", value.unsigned_integer);
    case JsonKind::signed_integer: return fmt::format("integer `{}`", value.signed_integer);
    // Uses the JSON layout, so a found 1.0 reads as `1.0` and is not mistaken for an integer.
    case JsonKind::floating: return fmt::format("floating point `{}`", format_json_double(value.floating));
    case JsonKind::string: return "string " + quoted_for_message(value.string);
    case JsonKind::array: return "sequence";
    case JsonKind::object: return "map";
    }
    return "value";
}

std::string describe_names(std::span<const std::string_view> names) {
    // One and two names have their own wording. An empty list would leave a bare "one of ", so the
    // callers in this file handle that case before calling.
    if (names.size() == 1) return fmt::format("`{}`", names[0]);
    if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += fmt::format("`{}`", names[i]);
    }
    return out;
}

JsonError missing_field_error(std::string_view field, const JsonValue& object) {
    // A key is known to be missing only once the whole object has been read, hence the object's
    // end as the position.
    return json_error(JsonErrorKind::data, fmt::format("missing field `{}`", field), object.end);
}

JsonError unknown_field_error(std::string_view field, std::span<const std::string_view> expected, const JsonMember& member) {
    std::string message = expected.empty()
        ? fmt::format("unknown field `{}`, there are no fields", field)
        : fmt::format("unknown field `{}`, expected {}", field, describe_names(expected));
    // Points just behind the offending key, not at its value.
    return json_error(JsonErrorKind::data, std::move(message), after_blanks_before_colon(member));
}

JsonError duplicate_field_error(const JsonMember& member) {
    return json_error(JsonErrorKind::data, fmt::format("duplicate field `{}`", member.key), after_blanks_before_colon(member));
}

JsonError unknown_variant_error(std::string_view variant, std::span<const std::string_view> expected, JsonPosition at) {
    std::string message = expected.empty()
        ? fmt::format("unknown variant `{}`, there are no variants", variant)
        : fmt::format("unknown variant `{}`, expected {}", variant, describe_names(expected));
    return json_error(JsonErrorKind::data, std::move(message), at);
}

// A streaming reader notices a wrong container before consuming its opening
// bracket, and a wrong scalar after consuming all of it.
static JsonPosition type_error_position(const JsonValue& found) {
    return (found.kind == JsonKind::array || found.kind == JsonKind::object) ? found.begin : found.end;
}

JsonError invalid_type_error(const JsonValue& found, std::string_view expected) {
    return json_error(JsonErrorKind::data, fmt::format("invalid type: {}, expected {}", describe_found(found), expected),
                      type_error_position(found));
}

JsonError invalid_value_error(const JsonValue& found, std::string_view expected) {
    return json_error(JsonErrorKind::data, fmt::format("invalid value: {}, expected {}", describe_found(found), expected),
                      type_error_position(found));
}

JsonError& prefix_path_key(JsonError& error, std::string_view key) {
    if (error.path.empty()) {
        // The innermost segment comes first. For a bad id in the first action, the path goes from
        // "id" to "[0].id" to "actions[0].id"; a key takes a dot before another key but none
        // before a bracket.
        error.path = std::string(key);
    } else if (error.path.front() == '[') {
        error.path = std::string(key) + error.path;
    } else {
        error.path = std::string(key) + "." + error.path;
    }
    return error;
}

JsonError& prefix_path_index(JsonError& error, std::size_t index) {
    std::string segment = fmt::format("[{}]", index);
    // Nested lists join without a dot, as in "[1][0]"; only a key behind the index needs one.
    if (error.path.empty() || error.path.front() == '[') {
        error.path = segment + error.path;
    } else {
        error.path = segment + "." + error.path;
    }
    return error;
}

} // namespace pivra

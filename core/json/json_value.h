#pragma once
// A parsed JSON document that remembers where each value stood in the text,
// so that record readers can report problems with a line and a column.
//
// Positions follow the conventions of the serde_json reader, whose messages
// the API and the command-line tool reproduce: lines count from 1, and a
// column is the number of bytes of that line consumed so far. `begin` is the
// position just before a value's first byte, `end` just after its last byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pivra {

enum class JsonKind : std::uint8_t {
    null,
    boolean,
    unsigned_integer,  // a non-negative integer that fits 64 bits
    signed_integer,    // a negative integer that fits 64 bits
    floating,          // any other number (fraction, exponent, -0, too large)
    string,
    array,
    object,
};

struct JsonPosition {
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    bool operator==(const JsonPosition&) const = default;
};

struct JsonMember;

struct JsonValue {
    JsonKind kind = JsonKind::null;
    bool boolean = false;
    std::uint64_t unsigned_integer = 0;
    std::int64_t signed_integer = 0;
    double floating = 0.0;
    std::string string;               // kind string (valid UTF-8, escapes decoded)
    std::vector<JsonValue> items;     // kind array
    std::vector<JsonMember> members;  // kind object, in text order, repeated keys kept
    JsonPosition begin;
    JsonPosition end;

    bool is_null() const { return kind == JsonKind::null; }
    bool is_number() const {
        return kind == JsonKind::unsigned_integer || kind == JsonKind::signed_integer || kind == JsonKind::floating;
    }
    // Any number as a double.
    double as_double() const;
    // The first member with this key, or nullptr (also for non-objects).
    const JsonValue* find(std::string_view key) const;
};

struct JsonMember {
    std::string key;
    // Just after the key's closing quote and the blanks that follow it.
    JsonPosition key_end;
    JsonValue value;
};

} // namespace pivra

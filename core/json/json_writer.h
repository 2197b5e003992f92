#pragma once
// Compact JSON text (no blanks between tokens), written straight into a
// string. Strings escape only what JSON requires: quote, backslash, and the
// control characters below 0x20 (\b \f \n \r \t, the others as \u00xx);
// everything else is written as its UTF-8 bytes. Text that is not valid
// UTF-8 is written with U+FFFD in place of each bad sequence; writing never
// fails.

#include <cstdint>
#include <string>
#include <string_view>

namespace pivra {

void append_json_string(std::string& out, std::string_view text);

class JsonWriter {
public:
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The next call writes this key's value.
    void key(std::string_view name);

    void string(std::string_view text);
    void unsigned_integer(std::uint64_t value);
    void signed_integer(std::int64_t value);
    // Shortest text that reads back as the same number ("8.0", "0.4", "1e20");
    // a value that is not finite is written as null.
    void floating(double value);
    // The same for a 32-bit value: the shortest text that reads back as that
    // float (21.7, not 21.700000762939453).
    void floating32(float value);
    void boolean(bool value);
    void null();
    // Already-serialised JSON written as one value.
    void raw(std::string_view json);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void separate();

    std::string out_;
    bool first_ = true;
    bool after_key_ = false;
};

} // namespace pivra

#pragma once
// The compact JSON the desktop writes to the phone: no white space between
// tokens, strings escaped only where JSON requires it.

#include <cstdint>
#include <string>
#include <string_view>

namespace pivra {

// Appends `text` as a JSON string. '"' and '\\' get a backslash; control
// characters below U+0020 get \b \f \n \r \t or \u00XX with lower-case hex;
// nothing else is escaped. Invalid UTF-8 is written with U+FFFD in place of
// each bad sequence, so the phone always receives valid JSON.
void append_json_string(std::string& out, std::string_view text);

inline void append_json_uint(std::string& out, std::uint64_t value) { out += std::to_string(value); }

inline void append_json_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

} // namespace pivra

#pragma once
#include <string>
#include <string_view>

namespace pivra {

// 64-bit FNV-1a of the text's bytes as 16 lower-case hex digits; the same text
// gives the same activity id on every run and on every machine.
std::string stable_id(std::string_view text);

} // namespace pivra

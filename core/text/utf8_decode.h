#pragma once
// Private to core/text: the one UTF-8 decoding step both halves share.

#include <cstddef>
#include <string_view>

namespace pivra::utf8_detail {

// Decodes one code point at `i`; returns false on an invalid sequence.
bool next_code_point(std::string_view s, std::size_t& i, char32_t& out);

} // namespace pivra::utf8_detail

#pragma once

#include <string>
#include <string_view>

namespace pivra {

// The part of `text` that fits one `share` message: at most 16,384 bytes
// cut on a character boundary, then halved (on a character boundary) until
// its JSON string form, quotes and escapes included, is at most 65,472 bytes.
std::string clip_for_phone(std::string_view text);

} // namespace pivra

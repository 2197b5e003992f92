#pragma once

#include <string_view>

namespace pivra {

// A web link as the QR tools treat it: after trimming white space at both
// ends, 9 to 2048 bytes beginning "http://" or "https://" (any letter case)
// with no white space or control character inside (the store would refuse
// such a link on the card's button).
bool is_link(std::string_view text);

} // namespace pivra

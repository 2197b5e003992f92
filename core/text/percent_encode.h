#pragma once
// One part of an address (a query value, a link's parameter) written so
// that it stays one part: every byte of its UTF-8 form except ASCII
// letters, digits and "-._~" as %XX with upper-case digits ("New York" gives
// New%20York, "ü" gives %C3%BC).

#include <string>
#include <string_view>

namespace pivra {

std::string percent_encode_component(std::string_view text);

} // namespace pivra

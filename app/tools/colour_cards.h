#pragma once
// Colours as the picker shows and copies them: "#RRGGBB" text, a 24 × 24
// swatch as a PNG data URL, and the live and picked cards.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/activity/activity.h"

namespace pivra {

inline constexpr std::string_view kColourCardId = "pivra.colour";

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// "#" and two upper-case hex digits each for red, green and blue.
std::string colour_hex(Rgb colour);
// "data:image/png;base64," and the PNG of a 24 × 24 opaque square of the
// colour; nothing after the comma when encoding fails.
std::string colour_swatch(Rgb colour);

// The colour under the pointer while picking.
ActivityInput live_colour_card(Rgb colour);
// "Copied #RRGGBB" with "rgb(r, g, b)".
ActivityInput picked_colour_card(Rgb colour);

} // namespace pivra

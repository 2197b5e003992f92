/*
 * Builds the activity cards that show a colour, each with the colour as text and as a swatch icon.
 * The live and picked cards share one builder and differ in their texts, state, priority and
 * lifetime.
 */
#include "app/tools/colour_cards.h"

#include <fmt/format.h>

#include "app/png/png_codec.h"
#include "core/base64/base64.h"

namespace pivra {
namespace {

constexpr std::uint32_t kSwatchSide = 24;

// Both kinds of card carry the same id, so the picked card takes the place of the live one.
ActivityInput colour_card(std::string title, std::string subtitle, Rgb colour) {
  ActivityInput card;
  card.id = std::string(kColourCardId);
  card.source = std::string(kColourCardId);
  card.title = std::move(title);
  card.subtitle = std::move(subtitle);
  card.icon = colour_swatch(colour);
  card.template_ = ActivityTemplate::status;
  return card;
}

} // namespace

std::string colour_hex(Rgb colour) {
  // For example, {255, 0, 10} gives "#FF000A"; the padding to two digits keeps the text at seven
  // characters.
  return fmt::format("#{:02X}{:02X}{:02X}", colour.red, colour.green, colour.blue);
}

std::string colour_swatch(Rgb colour) {
  PixelBuffer square{kSwatchSide, kSwatchSide, {}};
  // Four bytes a pixel, red, green, blue and alpha: 24 × 24 × 4 = 2304 bytes.
  square.pixels.reserve(kSwatchSide * kSwatchSide * 4);
  for (std::uint32_t i = 0; i < kSwatchSide * kSwatchSide; ++i) {
    square.pixels += static_cast<char>(colour.red);
    square.pixels += static_cast<char>(colour.green);
    square.pixels += static_cast<char>(colour.blue);
    square.pixels += static_cast<char>(0xFF);
  }
  std::optional<std::string> png = encode_png(square);
  std::string url = "data:image/png;base64,";
  if (png) {
    url += encode_base64(std::span(reinterpret_cast<const std::uint8_t*>(png->data()), png->size()));
  }
  return url;
}

ActivityInput live_colour_card(Rgb colour) {
  ActivityInput card = colour_card(colour_hex(colour), "Click to copy · Esc to cancel", colour);
  card.state = ActivityState::active;
  card.priority = ActivityPriority::urgent;
  // The live card is renewed only when the colour changes, so it must outlast a whole run over one
  // colour: 30 s of picking and 0.5 s for the release.
  card.ttl = 35;
  return card;
}

ActivityInput picked_colour_card(Rgb colour) {
  ActivityInput card = colour_card(fmt::format("Copied {}", colour_hex(colour)),
                                   fmt::format("rgb({}, {}, {})", colour.red, colour.green, colour.blue), colour);
  card.state = ActivityState::success;
  card.priority = ActivityPriority::high;
  card.ttl = 5;
  return card;
}

} // namespace pivra

/*
 * Derives stable card ids from phone items and builds the short note card, whose title and
 * subtitle both pass through the same one-line clipping. A note's id depends on its kind alone, so
 * two notes of one kind carry the same id.
 */
#include "app/phone/phone_cards.h"

#include <span>

#include "core/text/clip_line.h"
#include "phone/crypto.h"

namespace pivra {

std::string phone_activity_id(std::string_view kind, std::string_view device_id, std::string_view key) {
  std::string hashed(device_id);
  // The zero byte keeps the pair "ab", "c" apart from "a", "bc", which would otherwise hash the
  // same three bytes.
  hashed += '\0';
  hashed += key;
  const Sha256Digest digest =
      sha256(std::span(reinterpret_cast<const std::uint8_t*>(hashed.data()), hashed.size()));
  constexpr char kDigits[] = "0123456789abcdef";
  std::string id = "pivra.phone.";
  id += kind;
  id += '.';
  for (std::size_t i = 0; i < 8; ++i) {
    // High half first: the byte 0x3f becomes "3f", and eight bytes give 16 digits.
    id += kDigits[digest[i] >> 4];
    id += kDigits[digest[i] & 15];
  }
  return id;
}

std::string clip_card_text(std::string_view text, std::size_t limit) {
  return clip_line(text, limit, ControlChars::to_space);
}

ActivityInput phone_note_card(std::string_view kind, std::string_view title, const std::optional<std::string>& text,
                              bool ok) {
  ActivityInput card;
  card.id = "pivra.phone.note." + std::string(kind);
  card.source = std::string(kPhoneSource);
  card.title = clip_card_text(title, 110);
  if (text) card.subtitle = clip_card_text(*text, 230);
  card.icon = ok ? "builtin:check" : "builtin:phone";
  card.template_ = ActivityTemplate::status;
  card.state = ok ? ActivityState::success : ActivityState::warning;
  card.priority = ActivityPriority::normal;
  card.ttl = ok ? 4.0 : 8.0;
  return card;
}

} // namespace pivra

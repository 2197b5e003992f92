/*
 * Turns the difference between two keyboard readings into cards, at most one for each lock key and
 * one for the input language. The cards are built in one place, so they share id, icon, priority
 * and lifetime. Nothing is remembered between calls; the caller keeps the previous reading and
 * shows the cards.
 */
#include "app/providers/keyboard/keyboard_cards.h"

#include <fmt/format.h>

#include "core/text/unicode.h"

namespace pivra {
namespace {

// The card's title limit, in characters.
constexpr std::size_t kTitleLimit = 120;

// Changes only the bytes a to z, whatever the locale: "deu" becomes "DEU".
std::string upper_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

} // namespace

ActivityInput keyboard_card(std::string title, std::optional<std::string> subtitle, bool on) {
  ActivityInput card;
  card.id = std::string(kKeyboardCardId);
  card.source = std::string(kKeyboardCardId);
  card.title = std::move(title);
  card.subtitle = std::move(subtitle);
  card.icon = "builtin:keyboard";
  card.template_ = ActivityTemplate::status;
  card.state = on ? ActivityState::info : ActivityState::active;
  card.priority = ActivityPriority::high;
  // In seconds; the card expires 1600 ms after its update.
  card.ttl = 1.6;
  return card;
}

ActivityInput lock_key_card(std::string_view name, bool on) {
  return keyboard_card(fmt::format("{} {}", name, on ? "on" : "off"), std::nullopt, on);
}

std::vector<ActivityInput> keyboard_changes(const KeyboardState& previous, const KeyboardState& current,
                                            const LayoutLanguage& language) {
  std::vector<ActivityInput> cards;
  if (current.caps != previous.caps) cards.push_back(lock_key_card("Caps Lock", current.caps));
  if (current.num != previous.num) cards.push_back(lock_key_card("Num Lock", current.num));
  if (current.layout != previous.layout && !current.layout.empty() && !previous.layout.empty() &&
      current.window == previous.window && !current.layout_name.empty()) {
    const std::string iso = upper_ascii(language(current.layout));
    // Cleaned before it is cut, so the cut counts characters of valid UTF-8: 300 letters and a
    // stray byte end up as the first 120 letters.
    cards.push_back(keyboard_card(std::string(cut_to_code_points(sanitize_utf8(current.layout_name), kTitleLimit)),
                                  iso.empty() ? "Keyboard" : fmt::format("Keyboard · {}", iso), true));
  }
  return cards;
}

} // namespace pivra

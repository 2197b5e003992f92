/*
 * Checks which cards follow from two keyboard readings, first as plain values in a table and then
 * after they have gone through an ActivityStore. The table covers the conditions and the order of
 * the cards; the store tests cover what remains on show and whether a difficult title is accepted.
 * The readings come from one helper and the language codes from a small lookup, so neither a
 * display nor xkb-data is needed.
 */
#include "app/providers/keyboard/keyboard_cards.h"

#include <gtest/gtest.h>

#include "app/providers/card_log_for_test.h"
#include "app/providers/provider_activity.h"

namespace pivra {
namespace {

// Both lock keys are off and the window is 7 unless given, so two readings differ only in what a
// case names.
KeyboardState typing(std::string layout, std::string name, std::uint32_t window = 7) {
  return KeyboardState{std::move(layout), std::move(name), window, false, false};
}

// Matches by prefix, so "de(nodeadkeys)" is "deu" as well. The empty answer for other layouts
// leads to the subtitle without a code.
std::string language(const std::string& layout) {
  if (layout.starts_with("de")) return "deu";
  if (layout.starts_with("us") || layout.starts_with("gb")) return "eng";
  return "";
}

// Each expected card is written as "title | subtitle | state", with "-" for a missing subtitle. An
// empty list means that the change must show nothing.
TEST(KeyboardChanges, CardsBetweenTwoReadings) {
  const KeyboardState us = typing("us", "English (US)");
  const KeyboardState caps_on = [&] { auto s = us; s.caps = true; return s; }();
  const KeyboardState both_on = [&] { auto s = caps_on; s.num = true; return s; }();
  const struct {
    std::string_view name;
    KeyboardState previous, current;
    std::vector<std::string> cards;
  } cases[] = {
      {"caps on", us, caps_on, {"Caps Lock on | - | info"}},
      {"caps off", caps_on, us, {"Caps Lock off | - | active"}},
      {"caps and num in one reading: num last", us, both_on, {"Caps Lock on | - | info", "Num Lock on | - | info"}},
      {"language in the same window", us, typing("de", "German"), {"German | Keyboard · DEU | info"}},
      {"language with another window", us, typing("de", "German", 8), {}},
      {"same language, other layout", us, typing("gb", "English (UK)"), {"English (UK) | Keyboard · ENG | info"}},
      {"variant of the same layout", typing("de", "German"), typing("de(nodeadkeys)", "German (no dead keys)"),
       {"German (no dead keys) | Keyboard · DEU | info"}},
      {"language without a code", us, typing("xx", "Klingon"), {"Klingon | Keyboard | info"}},
      {"layout from none", typing("", ""), us, {}},
      {"layout to none", us, typing("", ""), {}},
      {"a keymap without names", us, typing("de", ""), {}},
      {"nothing changed", us, us, {}},
      {"only the window changed", us, typing("us", "English (US)", 9), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen;
    for (const ActivityInput& card : keyboard_changes(c.previous, c.current, language)) {
      EXPECT_EQ(card.id, "pivra.keyboard");
      seen.push_back(card.title + " | " + card.subtitle.value_or("-") + " | " +
                     std::string(name_of(card.state.value())));
    }
    // Compares the order too: with both lock keys in one reading, Num Lock has to come last.
    EXPECT_EQ(seen, c.cards);
  }
}

// Two cards go in and one is left, since the second upsert replaces the first under the same id.
// The store counts in milliseconds, so a ttl of 1.6 appears as 1600.
TEST(KeyboardChanges, CardsOfOneReadingShareOneIdSoTheLastStays) {
  ActivityStore store;
  KeyboardState before = typing("us", "English (US)");
  KeyboardState after = before;
  after.caps = after.num = true;
  for (const ActivityInput& card : keyboard_changes(before, after, language)) upsert_provider_activity(store, card);
  ASSERT_EQ(store.list().size(), 1u);
  const Activity shown = *store.get("pivra.keyboard");
  EXPECT_EQ(shown.title, "Num Lock on");
  EXPECT_EQ(shown.icon, "builtin:keyboard");
  EXPECT_EQ(shown.template_, ActivityTemplate::status);
  EXPECT_EQ(shown.priority, ActivityPriority::high);
  EXPECT_EQ(shown.expires_at.value() - shown.updated_at, 1600u);
}

TEST(KeyboardChanges, AHugeOrBrokenGroupNameStillMakesAValidCard) {
  ActivityStore store;
  // The byte 0xff never occurs in valid UTF-8, and 300 letters are well over the title limit of
  // 120.
  std::string name = std::string(300, 'x') + "\xff";
  for (const ActivityInput& card :
       keyboard_changes(typing("us", "English (US)"), typing("de", name), language)) {
    upsert_provider_activity(store, card);
  }
  ASSERT_TRUE(store.get("pivra.keyboard"));
  EXPECT_EQ(store.get("pivra.keyboard")->title, std::string(120, 'x'));
}

} // namespace
} // namespace pivra

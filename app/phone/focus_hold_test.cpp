/*
 * Runs phone messages through a real hub with the focus hook installed and checks what the hook
 * asked and what reached the card store. A table covers the cards that may be held and those that
 * must show; a second test covers a focus side that declines.
 */
#include "app/phone/focus_hold.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/phone/phone_cards.h"
#include "app/phone/phone_messages.h"
#include "app/phone/phone_test_support.h"

namespace pivra {
namespace {

using test::HubFixture;
using test::message_of;

// Holds everything it is asked about, and remembers what.
struct Recorder {
  std::vector<std::pair<std::string, std::string>> asked;
  // The returned function points back at this recorder, so the recorder must stay alive and in
  // place while the hook can run. The ids and names are copied into strings, so the record does
  // not depend on the message's text.
  FocusHold hold() {
    return [this](std::string_view id, std::string_view app) {
      asked.emplace_back(id, app);
      return true;
    };
  }
};

TEST(FocusHold, OrdinaryCardsAreHeldAndTheOthersAlwaysShow) {
  struct Case {
    const char* name;
    std::string message;
    std::string card;  // kind and key of the card id
    std::string key;
    // Empty means the card must show without the focus side being asked at all.
    std::optional<std::string> held_as;  // the application it is counted under
  };
  // The applications " Chat " and " " exercise both results of the name lookup: trimmed, or
  // replaced by "Phone".
  const Case cases[] = {
      {"a plain notification", R"({"type":"notification","id":"1","app":" Chat ","title":"Hi","text":"x"})", "n", "1",
       "Chat"},
      {"a blank application counts as the phone", R"({"type":"notification","id":"2","app":" ","title":"Hi"})", "n", "2",
       "Phone"},
      {"a delivery under way", R"({"type":"notification","id":"3","app":"Zepto","title":"Packing your order"})", "d",
       "zepto", "Zepto"},
      {"a one-time code", R"({"type":"notification","id":"4","app":"Bank","title":"OTP","text":"OTP 123456"})", "n", "4",
       std::nullopt},
      {"money", R"({"type":"notification","id":"5","app":"Google Pay","title":"Asha","text":"paid you \u20b95"})", "n",
       "5", std::nullopt},
      {"a ringing call", R"({"type":"call","id":"6","state":"ringing","caller":"Mom"})", "call", "6", std::nullopt},
      {"a call in progress", R"({"type":"call","id":"7","state":"active","caller":"Mom"})", "call", "7", std::nullopt},
      {"a delivery at the door", R"({"type":"notification","id":"8","app":"Swiggy","title":"Arriving now"})", "d",
       "swiggy", std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case needs its own hub, because the hook slot accepts only one fill and cards of an
    // earlier case would otherwise still be in the store.
    HubFixture f;
    Recorder recorder;
    f.hub->notification_hook.fill(hold_during_focus(recorder.hold()));
    handle_phone_message(*f.hub, "dev", "Pixel", message_of(c.message));
    const std::string id = phone_activity_id(c.card, "dev", c.key);
    if (c.held_as) {
      // Comparing the whole list also proves that the hook asked exactly once.
      EXPECT_EQ(recorder.asked, (std::vector<std::pair<std::string, std::string>>{{id, *c.held_as}})) << c.name;
      EXPECT_FALSE(f.store->get(id)) << c.name;
      EXPECT_FALSE(f.hub->targets.lock()->contains(id)) << c.name << ": a held card leaves no target";
    } else {
      // The recorder would have held this card, so an empty list shows that the exemption was
      // decided before the question.
      EXPECT_TRUE(recorder.asked.empty()) << c.name;
      EXPECT_TRUE(f.store->get(id)) << c.name;
    }
  }
}

TEST(FocusHold, NothingIsHeldWhenTheFocusSideSaysNo) {
  HubFixture f;
  // The same kind of card as the first table row, so the answer of the focus side alone makes the
  // difference.
  f.hub->notification_hook.fill(hold_during_focus([](std::string_view, std::string_view) { return false; }));
  handle_phone_message(*f.hub, "dev", "Pixel", message_of(R"({"type":"notification","id":"1","app":"Chat","title":"Hi"})"));
  EXPECT_TRUE(f.store->get(phone_activity_id("n", "dev", "1")));
}

} // namespace
} // namespace pivra

/*
 * Sends parsed JSON messages through handle_phone_message into a fixture hub, then checks what
 * they leave behind: the card in the activity store and the target that ties that card to the
 * phone's item. One group replays the fixture file with money cards on and off. The others build
 * messages inline to follow a card through its life, as for a delivery or a call, or to push sizes
 * and counts to their limits. Card ids are worked out with phone_activity_id, so a test can look
 * up a card without searching the store.
 */
#include "app/phone/phone_messages.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "app/phone/phone_cards.h"
#include "app/phone/phone_test_support.h"
#include "core/activity/activity_json.h"
#include "core/base/result.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

using nlohmann::json;
using test::HubFixture;
using test::message_of;

constexpr const char* kDevice = "pixel-7";
constexpr const char* kName = "Pixel 7";

// The fields of a stored card that a phone card sets, with its ttl in
// seconds in place of the store's times.
json card_fields(const Activity& card) {
  // Going through the store's own JSON gives the card the same shape as the fixture's expected
  // object, so the two compare directly.
  json stored = json::parse(activity_to_json(card));
  json fields;
  // A key the card lacks is left out rather than set to null. The comparison is exact, so a field
  // the fixture doesn't list fails the test as surely as a wrong value.
  for (const char* key : {"title", "subtitle", "icon", "template", "state", "priority", "progress", "actions"})
    if (stored.contains(key)) fields[key] = stored[key];
  // Counted from the last update, with the division dropping any part of a second: an expiry 45999
  // ms after the update gives 45. A card that doesn't expire gets no ttl key.
  if (card.expires_at) fields["ttl"] = (*card.expires_at - card.updated_at) / 1000;
  return fields;
}

// A blank or malformed line makes the parser throw, so a damaged fixture fails the test instead of
// shrinking it.
std::vector<json> fixture_lines() {
  std::ifstream in(std::string(PIVRA_SOURCE_DIR) + "/app/phone/testdata/phone_messages.jsonl");
  std::vector<json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

void set_money_cards(HubFixture& f, bool on) {
  SettingsStore settings(f.folder / "settings.json", Settings{});
  Settings changed = snapshot_settings(settings);
  changed.phone.money_cards = on;
  // ASSERT_TRUE returns from this helper alone, not from the calling test, and it needs a function
  // that returns void.
  ASSERT_TRUE(write_settings(settings, changed));
  f.hub->settings.fill(settings);
}

// One hub takes all the lines in file order, so a line's card is checked with the cards of earlier
// lines still around. Each line is checked right after its own message, before a later one can
// change the card.
void check_fixture(bool money_cards) {
  HubFixture f;
  if (!money_cards) set_money_cards(f, false);
  const std::vector<json> lines = fixture_lines();
  // A fixture file that can't be opened reads as no lines, and the loop below would then pass
  // without checking anything.
  ASSERT_GE(lines.size(), 30u);
  for (const json& line : lines) {
    const std::string name = line["name"];
    handle_phone_message(*f.hub, kDevice, kName, message_of(line["send"].dump()));
    // The fixture's "id" is a pair: the kind of card, then the key within that kind. The key can
    // differ from the notification's id, as for a delivery card keyed by its app.
    const std::string id = phone_activity_id(line["id"][0].get<std::string>(), kDevice, line["id"][1].get<std::string>());
    const std::optional<Activity> card = f.store->get(id);
    ASSERT_TRUE(card) << name;
    EXPECT_EQ(card->source, "pivra.phone") << name;
    // With money cards off, a line uses "money_off" if it has one. Lines without it expect the
    // same card under both settings.
    const json& expected = !money_cards && line.contains("money_off") ? line["money_off"] : line["card"];
    EXPECT_EQ(card_fields(*card), expected) << name;

    const std::string item = line["send"]["id"];
    // A line without "code" expects an empty code in the target, so a number wrongly taken for a
    // code fails here too.
    const std::optional<std::string> code =
        line.contains("code") ? std::optional<std::string>(line["code"].get<std::string>()) : std::nullopt;
    // The lock is held to the end of the loop body and let go before the next message is handled.
    const auto targets = f.hub->targets.lock();
    ASSERT_TRUE(targets->contains(id)) << name;
    EXPECT_EQ(targets->at(id), (PhoneTarget{kDevice, item, code})) << name;
  }
}

TEST(PhoneMessages, TheFixtureMessagesBecomeTheirCards) { check_fixture(true); }

TEST(PhoneMessages, WithMoneyCardsOffPaymentsGoOnDownTheChain) { check_fixture(false); }

TEST(PhoneMessages, ADeliveryCardFollowsItsOrderAndLeavesWithItsNotification) {
  HubFixture f;
  // The key is the app, not a notification id, so notifications 1 to 5 all land on this one card.
  const std::string card = phone_activity_id("d", kDevice, "zepto");
  auto send = [&](const std::string& id, const std::string& text) {
    handle_phone_message(*f.hub, kDevice, kName,
                         message_of(json{{"type", "notification"}, {"id", id}, {"app", "Zepto"}, {"title", "Zepto"},
                                         {"text", text}}
                                        .dump()));
    return f.store->get(card);
  };
  auto remove = [&](const std::string& id) {
    handle_phone_message(*f.hub, kDevice, kName,
                         message_of(json{{"type", "notification_removed"}, {"id", id}}.dump()));
  };
  struct Step {
    const char* id;
    const char* text;
    const char* title;
    ActivityState state;
  };
  // The steps run in order on the same card. The second shows "2 mins away" shortened to "2 min",
  // the third has no minutes to show, and the fourth must take both the title and the warning
  // state back.
  const Step steps[] = {
      {"1", "Packing your order", "Zepto \xC2\xB7 Packing your order", ActivityState::active},
      {"2", "Your order is on the way, 2 mins away", "Zepto \xC2\xB7 On the way \xC2\xB7 2 min", ActivityState::active},
      {"3", "Partner is nearby", "Zepto \xC2\xB7 Arriving", ActivityState::warning},
      {"4", "Order confirmed again", "Zepto \xC2\xB7 Packing your order", ActivityState::active},  // back a stage
  };
  for (const Step& step : steps) {
    const auto shown = send(step.id, step.text);
    ASSERT_TRUE(shown) << step.text;
    EXPECT_EQ(shown->title, step.title);
    EXPECT_EQ(shown->state, step.state);
    EXPECT_EQ(f.hub->targets.lock()->at(card).item_id, step.id) << "the target moves to the newest notification";
  }
  EXPECT_FALSE(f.store->get(phone_activity_id("n", kDevice, "4"))) << "no plain card besides";

  // The target names notification 4 by now, so removing 3 must change nothing. This has to come
  // before the removal of 4, which takes the card away.
  remove("3");
  EXPECT_TRUE(f.store->get(card)) << "an older notification's removal leaves the card";
  remove("4");
  EXPECT_FALSE(f.store->get(card)) << "the card under way goes with its notification";
  EXPECT_FALSE(f.hub->targets.lock()->contains(card));

  // The earlier card is gone, so this notification starts a new one that is delivered from the
  // outset.
  ASSERT_TRUE(send("5", "Your order has been delivered"));
  remove("5");
  EXPECT_EQ(f.store->get(card)->state, ActivityState::success) << "a delivered card outlives its notification";
  EXPECT_TRUE(f.hub->targets.lock()->contains(card));
}

TEST(PhoneMessages, ACallRingsIsAnsweredAndEnds) {
  HubFixture f;
  const std::string card = phone_activity_id("call", kDevice, "c9");
  // A fixed clock, set before the first message, lets the start time of the active call be
  // compared exactly.
  f.hub->clock = [] { return std::uint64_t{1'700'000'000'000}; };
  auto call = [&](const char* state) {
    handle_phone_message(*f.hub, kDevice, kName,
                         message_of(json{{"type", "call"}, {"id", "c9"}, {"state", state}, {"caller", "Mom"}}.dump()));
    return f.store->get(card);
  };
  // The three states share the call id c9 and so the same card. Each result is a copy taken at
  // that moment, so later states don't alter what was checked.
  const auto ringing = call("ringing");
  ASSERT_TRUE(ringing);
  EXPECT_EQ(ringing->priority, ActivityPriority::urgent);
  const auto active = call("active");
  ASSERT_TRUE(active);
  EXPECT_EQ(active->subtitle, "On a call \xC2\xB7 Pixel 7");
  EXPECT_EQ(active->started_at, 1'700'000'000'000u);
  EXPECT_TRUE(active->actions.empty()) << "the Decline button went with the ringing";
  EXPECT_TRUE(f.hub->targets.lock()->contains(card));
  // The lambda returns what the store holds after the message, so an empty result means the card
  // was removed.
  EXPECT_FALSE(call("ended"));
  EXPECT_FALSE(f.hub->targets.lock()->contains(card));
}

TEST(PhoneMessages, SharedTextIsCopiedAndItsLinkOffered) {
  struct Case {
    const char* name;
    std::string text;
    bool clipboard_works;
    const char* title;
    ActivityState state;
    const char* icon;
    std::optional<std::string> url;
  };
  // A link is offered even when copying fails, but the title then says "Text" and drops "copied".
  // The first case ends the link before the closing parenthesis, and the third keeps the capitals
  // of the scheme. In the last, a control character spoils the first link and the search goes on
  // to the second.
  const Case cases[] = {
      {"a link in parentheses", "Look (https://example.com/a?b=1). Nice", true, "Link from Pixel 7 \xC2\xB7 copied",
       ActivityState::success, "builtin:check", "https://example.com/a?b=1"},
      {"no link", "just words", true, "Text from Pixel 7 \xC2\xB7 copied", ActivityState::success, "builtin:check",
       std::nullopt},
      {"the clipboard fails", "see <HTTP://Example.com/x>", false, "Text from Pixel 7", ActivityState::warning,
       "builtin:phone", "HTTP://Example.com/x"},
      {"a scheme alone is no link", "http:// and https://", true, "Text from Pixel 7 \xC2\xB7 copied",
       ActivityState::success, "builtin:check", std::nullopt},
      {"a link that does not validate is passed over", "http://a\xC2\x81z https://ok.example", true,
       "Link from Pixel 7 \xC2\xB7 copied", ActivityState::success, "builtin:check", "https://ok.example"},
  };
  for (const Case& c : cases) {
    // Every share from a phone uses the same card id, so a fresh hub per case keeps an earlier
    // card from passing for this one.
    HubFixture f;
    std::vector<std::string> copied;
    *f.hub->clipboard_writer.lock() = [&](const std::string& text) -> Status {
      // Returns before recording the text, which is why the failing case expects an empty list.
      if (!c.clipboard_works) return Error{"no clipboard owner"};
      copied.push_back(text);
      return {};
    };
    testing::internal::CaptureStderr();
    handle_phone_message(*f.hub, kDevice, kName, message_of(json{{"type", "share"}, {"text", c.text}}.dump()));
    const std::string logged = testing::internal::GetCapturedStderr();
    const auto card = f.store->get(phone_activity_id("share", kDevice, "in"));
    ASSERT_TRUE(card) << c.name;
    EXPECT_EQ(card->title, c.title) << c.name;
    EXPECT_EQ(card->subtitle, clip_card_text(c.text, 230)) << c.name;
    EXPECT_EQ(card->state, c.state) << c.name;
    EXPECT_EQ(card->icon, c.icon) << c.name;
    if (c.url) {
      // Asserted rather than expected, since front() on an empty vector is undefined.
      ASSERT_EQ(card->actions.size(), 1u) << c.name;
      EXPECT_EQ(card->actions.front(), (Action{"open", "Open", c.url, true})) << c.name;
    } else {
      EXPECT_TRUE(card->actions.empty()) << c.name;
    }
    EXPECT_EQ(copied, c.clipboard_works ? std::vector<std::string>{c.text} : std::vector<std::string>{}) << c.name;
    EXPECT_EQ(logged, c.clipboard_works ? "" : "[pivra] could not copy text from the phone: no clipboard owner\n");
    EXPECT_TRUE(f.hub->targets.lock()->empty()) << "a share card has no target";
  }

  HubFixture f;
  handle_phone_message(*f.hub, kDevice, kName, message_of(R"({"type":"share","text":" \n\t "})"));
  EXPECT_EQ(f.store->list().size(), 0u) << "white space alone does nothing";
  handle_phone_message(*f.hub, kDevice, kName, message_of(json{{"type", "share"}, {"text", std::string(100000, 'a')}}.dump()));
  EXPECT_EQ(f.store->get(phone_activity_id("share", kDevice, "in"))->title, "Text from Pixel 7")
      << "with no clipboard writer the text counts as not copied";
}

TEST(PhoneMessages, PhonesAndBigOrHostileMessagesKeepTheirOwnCards) {
  HubFixture f;
  const std::string note = R"({"type":"notification","id":"7","app":"Chat","title":"Hi","text":"there"})";
  handle_phone_message(*f.hub, "a", "A", message_of(note));
  handle_phone_message(*f.hub, "b", "B", message_of(note));
  EXPECT_TRUE(f.store->get(phone_activity_id("n", "a", "7")));
  EXPECT_TRUE(f.store->get(phone_activity_id("n", "b", "7")));
  // The device is part of the card id, so the same notification id from two phones can't overwrite
  // one card with the other.
  EXPECT_NE(phone_activity_id("n", "a", "7"), phone_activity_id("n", "b", "7"));

  const std::string big(60 * 1024, 'x');
  handle_phone_message(*f.hub, "a", "A",
                       message_of(json{{"type", "notification"}, {"id", big}, {"app", big}, {"title", big}, {"text", big}}
                                      .dump()));
  const auto card = f.store->get(phone_activity_id("n", "a", big));
  ASSERT_TRUE(card) << "a 60 KiB id is hashed into a card id of normal length";
  // The 61440 characters sent are cut to 110 in the title and 230 in the subtitle, counted in code
  // points rather than bytes.
  EXPECT_EQ(count_code_points(card->title), 110u);
  EXPECT_EQ(count_code_points(*card->subtitle), 230u);
}

TEST(PhoneMessages, ABurstOfNotificationsLeavesTargetsOnlyForLiveCards) {
  HubFixture f;
  // Every third card, 3334 of the 10000, is expired by hand, so targets lose their cards in both
  // ways while the burst goes on.
  for (int i = 0; i < 10000; ++i) {
    const std::string id = std::to_string(i);
    handle_phone_message(*f.hub, kDevice, kName,
                         message_of(json{{"type", "notification"}, {"id", id}, {"app", "Chat"}, {"title", id}}.dump()));
    // Some cards expire, the rest are pushed out of the full store in time.
    if (i % 3 == 0) f.store->remove(phone_activity_id("n", kDevice, id), RemovalReason::expired);
  }
  const std::vector<Activity> live = f.store->list();
  // With an empty store the last loop would check nothing.
  ASSERT_FALSE(live.empty());
  const auto targets = f.hub->targets.lock();
  // The bound is 256 + 1 = 257, against 10000 notifications sent. The loop after it checks the
  // other side: a sweep must not take the target of a card still shown.
  EXPECT_LE(targets->size(), kTargetsBeforeSweep + 1);
  for (const Activity& card : live) EXPECT_TRUE(targets->contains(card.id)) << "a live card keeps its target";
}

} // namespace
} // namespace pivra

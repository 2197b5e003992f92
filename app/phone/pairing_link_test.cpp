/*
 * Checks the text a phone gets from pairing and the cards shown for it. The link and PC name tests
 * pass in fixed inputs, so the results do not depend on the machine they run on. The card tests
 * pin the ids, which must stay the same for the same phone and item, and the cleaning and styling
 * of short notes.
 */
#include "app/phone/pairing_link.h"

#include <regex>

#include <gtest/gtest.h>

#include "app/phone/phone_cards.h"
#include "app/phone/phone_test_support.h"

namespace pivra {
namespace {

TEST(PairingLink, PartsArePercentEncodedByteByByte) {
  // Encoding works on bytes, so the two-byte é becomes two escapes. The last case matters most: a
  // bare "&" or "=" in a name would start a new parameter of the link.
  const std::pair<std::string, std::string> cases[] = {
      {"MY PC", "MY%20PC"},         {"caf\xC3\xA9", "caf%C3%A9"}, {"a~b-c.d_e", "a~b-c.d_e"},
      {"fe80::1", "fe80%3A%3A1"},   {"", ""},                      {"a&b=c?d/e", "a%26b%3Dc%3Fd%2Fe"},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(percent_encode_component(text), encoded) << text;

  EXPECT_EQ(pairing_link("MY PC", "192.168.1.20", 47801, test::key_of(0)),
            "pivra://pair?v=1&name=MY%20PC&hosts=192.168.1.20&port=47801&secret="
            "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8");
}

TEST(PairingLink, ThePcNameComesFromTheEnvironmentThenTheHostName) {
  struct Case {
    std::optional<std::string> computer_name;
    std::optional<std::string> host_name;
    std::string name;
  };
  const Case cases[] = {
      {"DESKTOP-01", "box", "DESKTOP-01"},
      {"", "box", ""},  // set but empty stays empty
      {" spaced ", "box", " spaced "},
      {std::nullopt, "box", "box"},
      {"bad \xFF", "box", "box"},
      {std::nullopt, std::nullopt, "Pivra PC"},
  };
  for (const Case& c : cases) {
    // Answers for COMPUTERNAME alone, so a lookup of another variable would count as unset and
    // fail the cases that expect its value.
    auto env = [&c](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "COMPUTERNAME") return c.computer_name;
      return std::nullopt;
    };
    EXPECT_EQ(pc_name(env, [&c] { return c.host_name; }), c.name);
  }
}

TEST(PhoneCards, IdsAreStablePerPhoneAndItem) {
  // The ids are written out in full, so a change in how they are derived shows up here.
  EXPECT_EQ(phone_activity_id("n", "pixel", "42"), "pivra.phone.n.dac01e567eeabd54");
  EXPECT_EQ(phone_activity_id("ring", "a", "ring"), "pivra.phone.ring.4f0859fc0a53f335");
  EXPECT_NE(phone_activity_id("n", "pixel", "42"), phone_activity_id("n", "tablet", "42"));
  // Both pairs join to "abc"; the id must still keep the border between phone and item.
  EXPECT_NE(phone_activity_id("n", "ab", "c"), phone_activity_id("n", "a", "bc"));
  EXPECT_TRUE(std::regex_match(phone_activity_id("d", std::string(60000, 'x'), "app"),
                               std::regex(R"(pivra\.phone\.d\.[0-9a-f]{16})")));
}

TEST(PhoneCards, NotesTellSuccessFromProblems) {
  // The double space becomes one and the control character disappears. The 300 letters are cut to
  // 229 plus an ellipsis, 230 characters in all.
  ActivityInput sent = phone_note_card("sent", "Sent to  Pixel\x01 8", std::string(300, 'y'), true);
  EXPECT_EQ(sent.id, "pivra.phone.note.sent");
  EXPECT_EQ(sent.source, "pivra.phone");
  EXPECT_EQ(sent.title, "Sent to Pixel 8");
  EXPECT_EQ(sent.subtitle, std::string(229, 'y') + "\xE2\x80\xA6");
  EXPECT_EQ(sent.icon, "builtin:check");
  EXPECT_EQ(sent.state, ActivityState::success);
  EXPECT_EQ(sent.ttl, 4.0);

  // The last argument turns the same kind of card into a warning, with another icon and twice the
  // ttl.
  ActivityInput problem = phone_note_card("problem", "Couldn't ring your phone", std::nullopt, false);
  EXPECT_FALSE(problem.subtitle);
  EXPECT_EQ(problem.icon, "builtin:phone");
  EXPECT_EQ(problem.state, ActivityState::warning);
  EXPECT_EQ(problem.template_, ActivityTemplate::status);
  EXPECT_EQ(problem.priority, ActivityPriority::normal);
  EXPECT_EQ(problem.ttl, 8.0);
  EXPECT_FALSE(problem.actions);
}

} // namespace
} // namespace pivra

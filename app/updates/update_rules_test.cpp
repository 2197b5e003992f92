// The version and name rules, the service address, the reply's JSON form and
// the three cards.

#include <gtest/gtest.h>

#include "app/updates/update_cards.h"
#include "app/updates/update_state.h"
#include "app/updates/update_version.h"

namespace pivra {
namespace {

// White space, including the no-break and em spaces, goes first and then the leading "v"s. The two
// long rows sit on either side of the 64-bit limit: 18446744073709551615 is the largest value a
// part can hold, and one more is refused instead of wrapping to 0. A capital "V", a second "+", an
// inner blank, a minus sign and a control character are not digits, so each of them fails the
// parse.
TEST(UpdateRules, ParseVersion) {
  struct Case {
    std::string text;
    std::optional<VersionTriple> version;
  };
  const std::vector<Case> cases = {
      {"1.2.3", VersionTriple{1, 2, 3}},
      {"v0.10.0", VersionTriple{0, 10, 0}},
      {" vv1.2.3\t", VersionTriple{1, 2, 3}},
      {"\u00a01.2.3\u2003", VersionTriple{1, 2, 3}},
      {"+1.+02.003", VersionTriple{1, 2, 3}},
      {"18446744073709551615.0.0", VersionTriple{18446744073709551615u, 0, 0}},
      {"18446744073709551616.0.0", std::nullopt},
      {"1.2", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"1.2.3-beta", std::nullopt},
      {"1..3", std::nullopt},
      {"1.2.", std::nullopt},
      {"", std::nullopt},
      {"V1.2.3", std::nullopt},
      {"1.++2.3", std::nullopt},
      {"1.+.3", std::nullopt},
      {"1. 2.3", std::nullopt},
      {"-1.2.3", std::nullopt},
      {"1.2.3\x01", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_version(c.text), c.version) << c.text;
}

// The verdicts rest on a running version of 0.5.2. "v0.5.10" is newer because 10 and 2 are
// compared as numbers, where text order would put it first; "0.05.02" parses to an equal triple
// and so is not newer. Text that does not parse gives false.
TEST(UpdateRules, NewerThanTheRunningVersion) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"0.5.3", true},  {"0.6.0", true},  {"1.0.0", true},  {"v0.5.10", true}, {"0.5.2", false},
      {"0.5.1", false}, {"0.4.99", false}, {"0.05.02", false}, {"junk", false}, {"", false},
  };
  for (const auto& [text, newer] : cases) EXPECT_EQ(is_newer_version(text), newer) << text;
}

// At least one character must stand between prefix and suffix, so "Pivra-Setup-.exe" is refused,
// yet "Pivra-Setup-...exe" passes with ".." in the middle, since digits and dots may come in any
// arrangement. A slash fails wherever it stands.
TEST(UpdateRules, InstallerFileName) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Pivra-Setup-0.6.0.exe", true},   {"Pivra-Setup-1.exe", true},       {"Pivra-Setup-...exe", true},
      {"Pivra-Setup-.exe", false},       {"pivra-setup-0.6.0.exe", false},  {"Pivra-Setup-0.6.0-x64.exe", false},
      {"Pivra-Setup-0.6.0.EXE", false},  {"Pivra-Setup-0.6.0.zip", false},  {"Pivra-Setup-0.6.0.exe.part", false},
      {"../Pivra-Setup-0.6.0.exe", false}, {"Pivra-Setup-0/6.exe", false},
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(is_installer_file_name(name), ok) << name;
}

TEST(UpdateRules, ServiceAddressFromTheEnvironment) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      // This build names no service: none.
      {std::nullopt, ""},
      {"", ""},
      {"https://example.test/", "https://example.test"},
      {"https://example.test/base//", "https://example.test/base"},
      {"http://127.0.0.1:9", "http://127.0.0.1:9"},
  };
  for (const auto& [value, url] : cases) {
    // The lookup answers for the one expected variable only; reading another name would look unset
    // and fail the rows that expect an address.
    EnvLookup env = [&](const char* name) { return std::string(name) == kUpdateUrlVariable ? value : std::nullopt; };
    EXPECT_EQ(update_service_url(env), url) << value.value_or("(unset)");
  }
}

// The dumped text is compared, not the parsed values, so the key order and the explicit null for a
// missing latest version are checked too.
TEST(UpdateRules, CheckReplyJson) {
  EXPECT_EQ(update_check_json({"0.5.2", std::nullopt, false, false, "Pivra is up to date."}).dump(),
            R"({"current":"0.5.2","latest":null,"available":false,"can_install":false,"message":"Pivra is up to date."})");
  EXPECT_EQ(update_check_json({"0.5.2", "0.6.0", true, true, "Pivra 0.6.0 is available."}).dump(),
            R"({"current":"0.5.2","latest":"0.6.0","available":true,"can_install":true,"message":"Pivra 0.6.0 is available."})");
}

// The limit of 80 counts characters, not bytes: 79 "x" and one two-byte "é" fill it with 81 bytes,
// and the second "é" is dropped whole. Notes without a non-blank line fall back to naming the
// running version.
TEST(UpdateCards, AvailableCardTakesTheFirstNonBlankLineOfTheNotes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\n   \t\nFaster island\nmore", "Faster island"},
      {"  first  \r\nsecond", "first"},
      {"", "You have 0.5.2"},
      {" \n \n", "You have 0.5.2"},
      {std::string(90, 'x'), std::string(80, 'x')},
      {std::string(79, 'x') + "\u00e9\u00e9", std::string(79, 'x') + "\u00e9"},
  };
  for (const auto& [notes, subtitle] : cases) {
    ActivityInput card = update_available_card(UpdateInfo{"0.6.0", notes, std::nullopt});
    EXPECT_EQ(card.subtitle, subtitle) << notes;
  }
  ActivityInput card = update_available_card(UpdateInfo{"0.6.0", "", std::nullopt});
  EXPECT_EQ(card.id, "pivra.update");
  EXPECT_EQ(card.source, "pivra.update");
  EXPECT_EQ(card.title, "Pivra 0.6.0 is available");
  EXPECT_EQ(card.icon, "builtin:sparkles");
  EXPECT_EQ(card.template_, ActivityTemplate::status);
  EXPECT_EQ(card.state, ActivityState::info);
  EXPECT_EQ(card.priority, ActivityPriority::normal);
  EXPECT_EQ(card.actions, (std::vector<Action>{make_action("update", "Update", false), make_action("later", "Later", true)}));
  // A single check covers all five optional fields: one that is set makes the whole expression
  // true.
  EXPECT_FALSE(card.progress || card.ttl || card.started_at || card.ends_at || card.media);
}

// Halves round up: 0.125 is 12.5 percent and shows 13%, where rounding to even would give 12%.
TEST(UpdateCards, ProgressAndFailureCards) {
  const std::vector<std::pair<double, std::string>> percents = {
      {0.0, "0%"}, {0.004, "0%"}, {0.005, "1%"}, {0.125, "13%"}, {0.994, "99%"}, {0.995, "100%"}, {1.0, "100%"}, {1.5, "100%"},
  };
  for (const auto& [fraction, subtitle] : percents) {
    ActivityInput card = update_progress_card("0.6.0", fraction);
    EXPECT_EQ(card.subtitle, subtitle) << fraction;
    // The bar keeps the unrounded fraction, so 0.004 stays 0.004 although the text reads 0%; only
    // 1.5 is cut to 1.0.
    EXPECT_EQ(card.progress, std::min(fraction, 1.0));
  }
  ActivityInput progress = update_progress_card("0.6.0", 0.5);
  EXPECT_EQ(progress.title, "Downloading Pivra 0.6.0");
  EXPECT_EQ(progress.icon, "builtin:download");
  EXPECT_EQ(progress.template_, ActivityTemplate::progress);
  EXPECT_FALSE(progress.state);
  EXPECT_FALSE(progress.actions);

  // The failure text is cut at 100 characters: 99 letters and one "é" remain, which is 101 bytes.
  ActivityInput failure = update_failure_card(std::string(99, 'e') + "\u00e9\u00e9\u00e9");
  EXPECT_EQ(failure.subtitle, std::string(99, 'e') + "\u00e9");
  EXPECT_EQ(failure.title, "The update could not be downloaded");
  EXPECT_EQ(failure.state, ActivityState::error);
  EXPECT_EQ(failure.actions,
            (std::vector<Action>{make_action("update", "Try again", false), make_action("later", "Later", true)}));
}

} // namespace
} // namespace pivra

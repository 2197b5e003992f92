/*
 * Checks how JSON documents become settings records: which values are accepted, which are refused,
 * and what happens to missing, unknown and repeated keys. Each test parses a short text and passes
 * it to read_settings. Refusals are tested one bad value at a time, since a single one fails the
 * whole read.
 */
#include "app/settings/settings_reader.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

// The text must be valid JSON: Json::parse throws on a syntax error, before read_settings is
// reached.
Result<Settings> read_text(const char* text) { return read_settings(Json::parse(text)); }

TEST(ReadSettings, EmptyObjectGivesDefaults) {
  auto settings = read_text("{}");
  ASSERT_TRUE(settings);
  EXPECT_EQ(*settings, default_settings());
  // Pinned by value as well, because the comparison above would go along with any change to the
  // defaults.
  EXPECT_TRUE(settings->tour_done);
  EXPECT_EQ(settings->focus.blocklist.size(), 8u);
}

TEST(ReadSettings, ReadsValuesByType) {
  auto settings = read_text(R"({
    "theme": "aurora", "size": "large", "idle_style": "hidden", "show_clock": false,
    "top_offset": 300, "monitor": "\\\\.\\DISPLAY2", "toggle_hotkey": "garbage",
    "appearance": {"shape": "notch", "glass_opacity": 55, "grain": "coarse", "easing": "snappy"},
    "focus": {"distraction_mode": "minimize", "blocklist": []},
    "weather": {"latitude": 48, "longitude": -2.5},
    "quiet_hours": {"start": 1500},
    "memo": {"keep": 0},
    "phone": {},
    "top_offset_typo": "ignored", "Theme": "neon", "unknown": {"deep": [1, 2]}
  })");
  ASSERT_TRUE(settings) << settings.error().message;
  // The key "Theme" in the document holds "neon", but keys are matched by exact case, so it counts
  // as unknown and aurora stays.
  EXPECT_EQ(settings->theme, Theme::aurora);
  EXPECT_EQ(settings->size, IslandSize::large);
  EXPECT_EQ(settings->idle_style, IdleStyle::hidden);
  EXPECT_FALSE(settings->show_clock);
  EXPECT_EQ(settings->top_offset, 300u);  // not normalised here
  // JSON and C++ use the same escape here, so both spellings stand for \\.\DISPLAY2.
  EXPECT_EQ(settings->monitor, "\\\\.\\DISPLAY2");
  EXPECT_EQ(settings->toggle_hotkey, "garbage");

  AppearanceSettings appearance;
  appearance.shape = IslandShape::notch;
  appearance.glass_opacity = 55;
  appearance.grain = Grain::coarse;
  appearance.easing = Easing::snappy;
  EXPECT_EQ(settings->appearance, appearance);  // the rest at defaults

  EXPECT_EQ(settings->focus.distraction_mode, DistractionMode::minimize);
  EXPECT_TRUE(settings->focus.blocklist.empty());  // defaults do not come back
  // Written as the integer 48 in the document, which a floating-point member accepts.
  EXPECT_EQ(settings->weather.latitude, 48.0);
  EXPECT_EQ(settings->weather.longitude, -2.5);
  // Only start was given, so the other two members show their defaults. Its value is out of the
  // ordinary on purpose: the reader checks the type and leaves ranges to normalising.
  EXPECT_EQ(settings->quiet_hours, (QuietHours{false, 1500, 420}));
  EXPECT_EQ(settings->memo.keep, 0u);
  // An empty object is valid and gives the record's defaults.
  EXPECT_EQ(settings->phone, (PhoneSettings{false, true}));
}

TEST(ReadSettings, DuplicateKeyKeepsTheLaterValue) {
  // The parser has already merged the repeated keys into one member, at the top level and inside
  // appearance, so read_settings meets each key once.
  auto settings = read_text(R"({"theme": "neon", "accent": "#000000", "theme": "frost",
                                "appearance": {"glow": 1, "glow": 9}})");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->theme, Theme::frost);
  EXPECT_EQ(settings->appearance.glow, 9u);

  // A refused earlier value does not matter once a later one replaces it.
  EXPECT_TRUE(read_text(R"({"theme": 5, "theme": "neon"})"));
}

TEST(ReadSettings, NumberForms) {
  struct Case {
    const char* text;
    bool reads;
    std::uint32_t value;
  };
  // The limit is the form of the number as well as its size. 4294967295 is the largest value that
  // fits, while 6.0 and 6e0 are refused although they equal 6, because the parser keeps them as
  // floating-point. So is 18446744073709551616, which no longer fits an unsigned 64-bit integer.
  const Case cases[] = {
      {R"({"top_offset": 300})", true, 300},
      {R"({"top_offset": 0})", true, 0},
      {R"({"top_offset": 4294967295})", true, 4294967295u},
      {R"({"top_offset": 4294967296})", false, 0},
      {R"({"top_offset": 18446744073709551616})", false, 0},
      {R"({"top_offset": -1})", false, 0},
      {R"({"top_offset": 6.0})", false, 0},
      {R"({"top_offset": 6.5})", false, 0},
      {R"({"top_offset": 6e0})", false, 0},
      {R"({"top_offset": "6"})", false, 0},
      {R"({"top_offset": null})", false, 0},
      {R"({"top_offset": true})", false, 0},
  };
  for (const auto& c : cases) {
    auto settings = read_text(c.text);
    EXPECT_EQ(static_cast<bool>(settings), c.reads) << c.text;
    // Refused rows carry 0 only to fill the column, so the value is compared for accepted ones
    // alone.
    if (settings && c.reads) {
      EXPECT_EQ(settings->top_offset, c.value) << c.text;
    }
  }
}

TEST(ReadSettings, RefusesWrongValues) {
  // Covers near misses in spelling and case, values of another JSON type, numbers out of range,
  // and bad values inside nested records and lists. A record such as calc needs an object, and
  // null is no substitute for a string, a list or a record.
  const char* cases[] = {
      R"({"theme": "Midnight"})",
      R"({"theme": 3})",
      R"({"focus": {"distraction_mode": "minimise"}})",
      R"({"appearance": {"grain": "OFF"}})",
      R"({"show_clock": 1})",
      R"({"show_clock": "true"})",
      R"({"accent": null})",
      R"({"monitor": 7})",
      R"({"appearance": null})",
      R"({"appearance": []})",
      R"({"appearance": {"glass_opacity": -5}})",
      R"({"appearance": {"glass_opacity": 50.0}})",
      R"({"weather": {"latitude": "48"}})",
      R"({"weather": {"latitude": null}})",
      R"({"calendar": {"links": ["https://a", 5]}})",
      R"({"calendar": {"links": "https://a"}})",
      R"({"focus": {"blocklist": null}})",
      R"({"quiet_hours": {"end": -1}})",
      R"({"calc": true})",
  };
  for (const char* text : cases) {
    auto settings = read_text(text);
    // Fatal, because error() on the next line needs a result that failed.
    ASSERT_FALSE(settings) << text;
    EXPECT_FALSE(settings.error().message.empty());
  }
}

TEST(ReadSettings, ErrorNamesTheField) {
  auto settings = read_text(R"({"appearance": {"shape": "round"}})");
  ASSERT_FALSE(settings);
  // The full path is expected, not just "shape", so that the user of the message can tell which
  // record the key belongs to.
  EXPECT_NE(settings.error().message.find("appearance.shape"), std::string::npos) << settings.error().message;
}

TEST(ReadSettings, RefusesNonObjectDocuments) {
  // "\"{}\"" is a JSON string that merely looks like an object, and [] is not taken as an object
  // without keys.
  for (const char* text : {"null", "5", "true", "\"{}\"", "[]"}) {
    EXPECT_FALSE(read_text(text)) << text;
  }
}

TEST(ReadSettings, OptionalOpacityReadsNullAsAbsent) {
  auto settings = read_text(R"({"appearance": {"glass_opacity": null}})");
  ASSERT_TRUE(settings);
  // null sets the member to absent, which differs from leaving the key out: that would keep the
  // default.
  EXPECT_FALSE(settings->appearance.glass_opacity.has_value());
}

} // namespace
} // namespace pivra

/*
 * Checks the text written for a settings record: against a golden file, between its two layouts,
 * and by reading it back. busy_settings supplies a record with awkward values, and minify reduces
 * the file form to what the page form should be. Since a round trip could hide a mistake shared by
 * writer and reader, some tests also look for exact pieces of text.
 */
#include "app/settings/settings_json.h"

#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "app/settings/settings_reader.h"

namespace pivra {
namespace {

// Binary mode keeps the bytes as they are, with no translation of line breaks. A file that cannot
// be opened gives an empty text, so callers should check for that first.
std::string read_testdata(const char* name) {
  std::ifstream in(std::string(PIVRA_SOURCE_DIR) + "/app/settings/testdata/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Drops the white space that lies outside strings.
std::string minify(const std::string& text) {
  std::string out;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      out += c;
      // An escape takes the next character along with it, so the quote in \" does not end the
      // string. The text must be well formed, with a character after each backslash.
      if (c == '\\') {
        out += text[++i];
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
      out += c;
    } else if (c != ' ' && c != '\n') {
      out += c;
    }
  }
  return out;
}

// Every key away from its default, texts that need escaping, lists of several
// entries, and fractional coordinates.
Settings busy_settings() {
  Settings s;
  s.theme = Theme::tinted;
  s.accent = "#ABCDEF";
  s.size = IslandSize::small;
  s.idle_style = IdleStyle::minimal;
  s.show_clock = false;
  s.use_24h_clock = true;
  s.monitor = "Dell \"U2720Q\" \\ \xC3\xA9\t\x01";
  s.top_offset = 17;
  s.toggle_hotkey = "";
  s.appearance.glass_opacity = 64;
  s.appearance.grain = Grain::fine;
  s.appearance.shape = IslandShape::notch;
  s.appearance.easing = Easing::smooth;
  s.features.clipboard = true;
  s.features.media = false;
  s.api_enabled = false;
  s.focus.distraction_mode = DistractionMode::off;
  s.focus.blocklist = {"code", "discord"};
  s.calendar.links = {"https://example.test/a.ics", "webcal://example.test/b"};
  // The values follow the declared order of the members. The space inside the place name must
  // survive in both forms, since it lies within a string.
  s.weather = {true, "Saint-Malo, France", 48.6493, -2.0257, true};
  s.quiet_hours = {true, 0, 1439};
  s.tour_done = false;
  s.memo = {3, 7};
  s.calc.currency = false;
  return s;
}

TEST(SettingsJson, DefaultFileFormMatchesGolden) {
  std::string golden = read_testdata("default-settings.json");
  // Stops here if the golden file was not found, which would otherwise show up as a confusing
  // difference.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(settings_file_text(default_settings()), golden);
  EXPECT_NE(golden.back(), '\n');
}

TEST(SettingsJson, PageFormIsTheFileFormWithoutWhiteSpace) {
  for (const Settings& s : {default_settings(), busy_settings()}) {
    std::string file = settings_file_text(s);
    std::string page = settings_to_json(s);
    EXPECT_EQ(page, minify(file));
    EXPECT_EQ(page.find('\n'), std::string::npos);
  }
}

TEST(SettingsJson, FileFormReadsBackToTheSameRecord) {
  Settings s = busy_settings();
  auto read = read_settings(nlohmann::ordered_json::parse(settings_file_text(s)));
  ASSERT_TRUE(read) << read.error().message;
  // Compares the whole record, so a member that is written but read back differently fails here.
  EXPECT_EQ(*read, s);
}

TEST(SettingsJson, WritesEscapesListsAndCoordinates) {
  std::string page = settings_to_json(busy_settings());
  // The expected text is split because a raw string would take \xC3\xA9 as eight plain characters.
  // The middle piece is an ordinary literal and yields the two bytes.
  EXPECT_NE(page.find(R"("monitor":"Dell \"U2720Q\" \\ )" "\xC3\xA9" R"(\t\u0001")"), std::string::npos) << page;
  EXPECT_NE(page.find(R"("blocklist":["code","discord"])"), std::string::npos);
  EXPECT_NE(page.find(R"("glass_opacity":64,"grain":"fine")"), std::string::npos);
  EXPECT_NE(page.find(R"("latitude":48.6493,"longitude":-2.0257,)"), std::string::npos);

  std::string file = settings_file_text(busy_settings());
  // The key is two levels deep at two spaces a level, hence four spaces before it and six before
  // its entries.
  EXPECT_NE(file.find("    \"blocklist\": [\n      \"code\",\n      \"discord\"\n    ],\n"), std::string::npos) << file;
}

TEST(SettingsJson, CoordinatesAlwaysShowAFraction) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole values gain ".0", minus zero keeps its sign, and very small or large values are written
  // out in full: 1e-7 becomes 0.0000001, without an exponent.
  const Case cases[] = {
      {0.0, "0.0"},    {48.0, "48.0"},          {-180.0, "-180.0"},      {90.0, "90.0"},
      {-0.0, "-0.0"},  {1e-7, "0.0000001"},     {0.1, "0.1"},            {12.345678901234567, "12.345678901234567"},
      {1e21, "1000000000000000000000.0"},
  };
  for (const auto& c : cases) {
    Settings s;
    s.weather.latitude = c.value;
    std::string page = settings_to_json(s);
    std::string expected = std::string("\"latitude\":") + c.text + ",";
    EXPECT_NE(page.find(expected), std::string::npos) << c.text << " in " << page;

    auto read = read_settings(nlohmann::ordered_json::parse(page));
    ASSERT_TRUE(read);
    // Minus zero equals zero in this comparison, so its sign is covered by the text check above
    // and not by this one.
    EXPECT_EQ(read->weather.latitude, c.value) << c.text;
  }
}

} // namespace
} // namespace pivra

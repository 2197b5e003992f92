/*
 * Checks the rules of normalize_settings field by field, then the promise that a second pass
 * changes nothing. Most tests are tables of input and expected output: each row starts from a
 * fresh default record, sets one field or a related group, normalises and compares. The rows sit
 * on and just beyond each limit, so a bound moved by one shows up. The list tests also fix the
 * order of entries and which ones count towards the maximum.
 */
#include "app/settings/normalize_settings.h"

#include <cmath>
#include <functional>
#include <limits>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace pivra {
namespace {

// The largest input the fields can hold; it would expose arithmetic that overflows before
// clamping.
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

// The field function returns a reference, so one function serves both to write the input and to
// read the result. The key is used only in failure messages.
struct NumberRule {
  const char* key;
  std::function<std::uint32_t&(Settings&)> field;
  // input -> expected pairs
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cases;
};

TEST(NormalizeSettings, ClampsEveryNumber) {
  // The lambdas spell out their reference return type because a deduced one would be a plain
  // value, which cannot bind to the reference that field returns.
  const NumberRule rules[] = {
      {"version", [](Settings& s) -> auto& { return s.version; }, {{0, 1}, {1, 1}, {7, 1}}},
      {"top_offset", [](Settings& s) -> auto& { return s.top_offset; }, {{0, 0}, {200, 200}, {201, 200}, {kMax, 200}}},
      {"grain_strength", [](Settings& s) -> auto& { return s.appearance.grain_strength; }, {{0, 0}, {100, 100}, {101, 100}}},
      {"glow", [](Settings& s) -> auto& { return s.appearance.glow; }, {{0, 0}, {100, 100}, {kMax, 100}}},
      {"shadow", [](Settings& s) -> auto& { return s.appearance.shadow; }, {{0, 0}, {200, 200}, {201, 200}}},
      {"hover_grow", [](Settings& s) -> auto& { return s.appearance.hover_grow; }, {{0, 0}, {20, 20}, {21, 20}}},
      {"animation_ms", [](Settings& s) -> auto& { return s.appearance.animation_ms; },
       {{0, 150}, {149, 150}, {150, 150}, {600, 600}, {601, 600}}},
      {"hover_delay_ms", [](Settings& s) -> auto& { return s.appearance.hover_delay_ms; }, {{0, 0}, {1500, 1500}, {1501, 1500}}},
      {"collapse_grace_ms", [](Settings& s) -> auto& { return s.appearance.collapse_grace_ms; },
       {{0, 0}, {3000, 3000}, {3001, 3000}}},
      {"focus_minutes", [](Settings& s) -> auto& { return s.focus.focus_minutes; }, {{0, 1}, {1, 1}, {240, 240}, {241, 240}}},
      {"break_minutes", [](Settings& s) -> auto& { return s.focus.break_minutes; }, {{0, 1}, {60, 60}, {61, 60}}},
      {"idle_minutes", [](Settings& s) -> auto& { return s.focus.idle_minutes; }, {{0, 1}, {30, 30}, {31, 30}}},
      {"remind_minutes", [](Settings& s) -> auto& { return s.calendar.remind_minutes; }, {{0, 1}, {30, 30}, {31, 30}}},
      {"start", [](Settings& s) -> auto& { return s.quiet_hours.start; }, {{0, 0}, {1439, 1439}, {1440, 0}, {1500, 60}, {kMax, kMax % 1440}}},
      {"end", [](Settings& s) -> auto& { return s.quiet_hours.end; }, {{420, 420}, {2880, 0}, {2881, 1}}},
      {"max_minutes", [](Settings& s) -> auto& { return s.memo.max_minutes; }, {{0, 1}, {10, 10}, {11, 10}}},
      {"keep", [](Settings& s) -> auto& { return s.memo.keep; }, {{0, 1}, {500, 500}, {501, 500}}},
  };
  for (const auto& rule : rules) {
    for (auto [input, expected] : rule.cases) {
      // A new record for each pair keeps an earlier input from affecting the next result.
      Settings s;
      rule.field(s) = input;
      Settings n = normalize_settings(s);
      EXPECT_EQ(rule.field(n), expected) << rule.key << " " << input;
    }
  }
}

// Absent and 0 must stay distinct: the first remains absent, the second is raised to 30.
TEST(NormalizeSettings, GlassOpacityClampsOnlyWhenPresent) {
  const std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>> cases[] = {
      {std::nullopt, std::nullopt}, {0, 30}, {29, 30}, {30, 30}, {100, 100}, {101, 100}, {kMax, 100}};
  for (auto [input, expected] : cases) {
    Settings s;
    s.appearance.glass_opacity = input;
    EXPECT_EQ(normalize_settings(s).appearance.glass_opacity, expected);
  }
}

TEST(NormalizeSettings, Accent) {
  // The rejected rows fail for different reasons: "#abcde" is too short, "#abcdeg" has the right
  // length but a bad digit, "abcdef0" has seven characters but no leading sign, and " #abcdef"
  // shows that blanks are not trimmed.
  const std::pair<const char*, const char*> cases[] = {
      {"#8b7bff", "#8b7bff"}, {"#ABCDEF", "#ABCDEF"}, {"#0a0B9f", "#0a0B9f"}, {"#abcde", "#8b7bff"},
      {"#abcdeg", "#8b7bff"}, {"abcdef0", "#8b7bff"}, {"8b7bff", "#8b7bff"}, {"#abcdef0", "#8b7bff"},
      {"red", "#8b7bff"},     {"", "#8b7bff"},        {" #abcdef", "#8b7bff"},
  };
  for (auto [input, expected] : cases) {
    Settings s;
    s.accent = input;
    EXPECT_EQ(normalize_settings(s).accent, expected) << input;
  }
}

TEST(NormalizeSettings, ToggleHotkey) {
  // Blank input gives an empty hotkey, whereas text that does not parse, such as "ctrl+cmd" with
  // no key after the modifiers, gives the default. The F9 row is wrapped in an em space and a
  // no-break space, so trimming has to know Unicode white space.
  const std::pair<const char*, const char*> cases[] = {
      {"  alt+ctrl+n  ", "Ctrl+Alt+N"}, {"ctrl+win+pgdn", "Ctrl+Win+PageDown"}, {"ctrl+cmd", "Ctrl+Alt+N"},
      {"shift+a", "Ctrl+Alt+N"},        {"   ", ""},                             {"", ""},
      {"\u2003F9\u00A0", "F9"},         {"Ctrl+Alt+N", "Ctrl+Alt+N"},
  };
  for (auto [input, expected] : cases) {
    Settings s;
    s.toggle_hotkey = input;
    EXPECT_EQ(normalize_settings(s).toggle_hotkey, expected) << input;
  }
}

TEST(NormalizeSettings, CutsTextsAtCharacterBoundaries) {
  std::string two_byte;
  for (int i = 0; i < 150; ++i) two_byte += "\xC3\xA9";  // 300 bytes
  // The limit of 200 falls between the two bytes of the last character, so the whole character
  // goes and 199 bytes remain.
  std::string straddling = std::string(199, 'a') + "\xC3\xA9";  // bytes 200 and 201 form one character
  std::string exact = std::string(198, 'a') + "\xC3\xA9";        // 200 bytes

  // The number is how many leading bytes survive. For two_byte the cut at 200 falls exactly after
  // the hundredth character.
  const std::pair<std::string, std::size_t> cases[] = {{two_byte, 200}, {straddling, 199}, {exact, 200}, {"HDMI-1", 6}};
  for (const auto& [input, bytes] : cases) {
    Settings s;
    s.monitor = input;
    // The coordinates stay at 0, which is in range, so the place is cut but not cleared.
    s.weather.place = input;
    Settings n = normalize_settings(s);
    EXPECT_EQ(n.monitor, input.substr(0, bytes));
    EXPECT_EQ(n.weather.place, input.substr(0, bytes));
  }
}

TEST(NormalizeSettings, Coordinates) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double latitude, longitude;
    bool kept;
  };
  // The limits 90 and 180 themselves are allowed with either sign. NaN and infinity must be
  // treated as out of range, in either coordinate.
  const Case cases[] = {
      {91, 10, false},  {-90.0001, 10, false}, {90, -180, true}, {-90, 180, true}, {10, 180.5, false},
      {10, -181, false}, {nan, 0, false},       {0, nan, false},  {inf, 0, false}, {48.6, -2.0, true},
  };
  for (const auto& c : cases) {
    Settings s;
    s.weather.place = "Somewhere";
    s.weather.latitude = c.latitude;
    s.weather.longitude = c.longitude;
    Settings n = normalize_settings(s);
    if (c.kept) {
      EXPECT_EQ(n.weather.place, "Somewhere");
      EXPECT_EQ(n.weather.latitude, c.latitude);
      EXPECT_EQ(n.weather.longitude, c.longitude);
    } else {
      EXPECT_EQ(n.weather.place, "") << c.latitude << "," << c.longitude;
      // The valid coordinate is reset along with the bad one: latitude 91 with longitude 10 ends
      // as 0 and 0.
      EXPECT_EQ(n.weather.latitude, 0.0);
      EXPECT_EQ(n.weather.longitude, 0.0);
    }
  }
}

TEST(NormalizeSettings, Blocklist) {
  Settings s;
  // The first two entries clean to the same name and the last two to nothing, so together they
  // fill one place.
  s.focus.blocklist = {"  Steam.EXE ", "steam", "", "   "};
  for (int i = 0; i < 60; ++i) s.focus.blocklist.push_back(fmt::format("app{}", i));
  auto list = normalize_settings(s).focus.blocklist;
  ASSERT_EQ(list.size(), 50u);
  EXPECT_EQ(list[0], "steam");
  EXPECT_EQ(list[1], "app0");
  // "steam" takes the first of 50 places, leaving 49 for app0 to app48.
  EXPECT_EQ(list[49], "app48");

  std::string chars64;
  // Passes only because the limit counts characters; a limit of 64 bytes would drop it.
  for (int i = 0; i < 64; ++i) chars64 += "\xC3\xA9";  // 64 characters, 128 bytes
  s.focus.blocklist = {chars64, chars64 + "x", "YouTube", "youtube.exe", ".exe", "a.exe.exe", "a", " b .exe", "b"};
  // The entry with an extra "x" has 65 characters and is dropped, and ".exe" cleans to nothing.
  // The remaining names collapse in pairs, each keeping the position of its first appearance.
  EXPECT_EQ(normalize_settings(s).focus.blocklist, (std::vector<std::string>{chars64, "youtube", "a", "b"}));
}

TEST(NormalizeSettings, CalendarLinks) {
  Settings s;
  // The prefix is 15 bytes long, so this link is exactly at the limit, and the copy with "b" added
  // below is one byte over.
  std::string long_link = "https://x.test/" + std::string(2048 - 15, 'a');  // 2048 bytes
  s.calendar.links = {" https://a.test/cal.ics\n", "https://a.test/cal.ics", "", "\t", long_link, long_link + "b",
                      "HTTPS://A.test/cal.ics"};
  for (int i = 0; i < 12; ++i) s.calendar.links.push_back(fmt::format("webcal://c.test/{}", i));
  auto links = normalize_settings(s).calendar.links;
  ASSERT_EQ(links.size(), 10u);
  EXPECT_EQ(links[0], "https://a.test/cal.ics");
  EXPECT_EQ(links[1], long_link);
  EXPECT_EQ(links[2], "HTTPS://A.test/cal.ics");  // comparison is exact
  EXPECT_EQ(links[3], "webcal://c.test/0");
  // Three links survive from the first group, so seven places remain for numbers 0 to 6.
  EXPECT_EQ(links[9], "webcal://c.test/6");
}

// Only fields without a range or form to enforce are changed, so the record must come back equal.
// The defaults must also pass unchanged, which fails if a default in the record falls outside its
// range.
TEST(NormalizeSettings, LeavesOtherKeysAlone) {
  Settings s;
  s.theme = Theme::neon;
  s.tour_done = false;
  s.features.lyrics = true;
  s.appearance.shape = IslandShape::notch;
  s.focus.distraction_mode = DistractionMode::minimize;
  EXPECT_EQ(normalize_settings(s), s);
  EXPECT_EQ(normalize_settings(default_settings()), default_settings());
}

// Starts with nearly every limited field out of range, so the first pass has real work and the
// second must find none.
TEST(NormalizeSettings, IsIdempotent) {
  Settings s;
  s.version = 9;
  s.accent = "blue";
  // The last character takes three bytes, from 200 to 202, so the cut leaves 199.
  s.monitor = std::string(199, 'm') + "\xE2\x82\xAC";
  s.top_offset = 999;
  s.toggle_hotkey = " meta + spacebar ";
  // Values follow the declaration order of AppearanceSettings, so moving a member there changes
  // what this line sets. Opacity 5 becomes 30, animation time 10 becomes 150, and the other
  // numbers drop to their upper limits.
  s.appearance = {5, Grain::fine, 500, 500, 500, IslandShape::notch, true, 50, 10, Easing::snappy, 9999, 9999, true, true};
  s.focus.focus_minutes = 0;
  s.focus.break_minutes = 999;
  s.focus.idle_minutes = 0;
  // Entries that clean further on a second pass: trailing blank left after
  // ".exe", and a doubled ".exe".
  s.focus.blocklist = {" Foo .EXE", "foo", "tool.exe.exe", "tool.exe", "  \u00C9diteur.Exe  ", "\u0130x"};
  s.calendar.links = {" a ", "a", "b "};
  s.calendar.remind_minutes = 0;
  s.weather = {true, std::string(300, 'p'), 91, 0, false};
  // 5000 wraps to 680, which is 5000 - 3 * 1440, and 1440 wraps to 0.
  s.quiet_hours = {true, 5000, 1440};
  s.memo = {0, 9999};

  Settings once = normalize_settings(s);
  EXPECT_EQ(normalize_settings(once), once);
  EXPECT_EQ(once.focus.blocklist, (std::vector<std::string>{"foo", "tool", "\u00E9diteur", "i\u0307x"}));

  // Latitude 91 made the first pass clear the weather fields. This record puts valid ones back, so
  // kept values are also tested for stability.
  Settings busy = once;
  busy.weather = {true, "Paris", 48.85, 2.35, true};
  busy.calendar.links = {"https://x"};
  EXPECT_EQ(normalize_settings(normalize_settings(busy)), normalize_settings(busy));
}

} // namespace
} // namespace pivra

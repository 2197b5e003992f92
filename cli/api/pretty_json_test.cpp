/*
 * Compares the pretty JSON writers with golden files and literal texts, byte for byte. The sample
 * activities are shared: the full one fills the optional parts, the bare one leaves them out, and
 * the list test uses both.
 */
#include "cli/api/pretty_json.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace pivra::cli {
namespace {

// A file that cannot be opened gives an empty text, so the test fails on the comparison. Binary
// mode keeps the line breaks as they are stored.
std::string golden(const std::string& name) {
  std::ifstream file(std::string(PIVRA_SOURCE_DIR) + "/cli/api/testdata/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  std::string out = text.str();
  if (!out.empty() && out.back() == '\n') out.pop_back();  // the files end with a line break; the texts do not
  return out;
}

// The quotes in the title, and the comma and colon in the first action's URL, check that the
// layout leaves the inside of strings alone.
Activity full_activity() {
  Activity a;
  a.id = "build-1";
  a.source = "cli";
  a.title = "Build \"app\"";
  a.subtitle = "step 2";
  a.template_ = ActivityTemplate::progress;
  a.progress = 0.42;
  a.started_at = 1700000000000;
  a.actions = {Action{"open", "Open", "https://example.com/a,b", true}, Action{"ok", "OK", std::nullopt, false}};
  Media media;
  media.artist = "A";
  media.playing = true;
  media.duration_ms = 1000;
  a.media = media;
  a.expires_at = 1700000008000;
  a.created_at = 1700000000000;
  a.updated_at = 1700000000500;
  return a;
}

Activity bare_activity() {
  Activity a;
  a.id = "x";
  a.source = "api";
  a.title = "X";
  a.created_at = 1;
  a.updated_at = 2;
  return a;
}

TEST(PrettyJson, ActivityMatchesGolden) { EXPECT_EQ(write_activity_json(full_activity()), golden("activity.json")); }

TEST(PrettyJson, ActivityListMatchesGolden) {
  const std::vector<Activity> list{full_activity(), bare_activity()};
  EXPECT_EQ(write_activity_list_json(list), golden("activity_list.json"));
  EXPECT_EQ(write_activity_list_json({}), "[]");
}

// Absent actions are left out altogether, while a default Media is still written, with only its
// "playing" key.
TEST(PrettyJson, EmptyActionsAndMediaLayout) {
  Activity a = bare_activity();
  a.media = Media{};
  EXPECT_EQ(write_activity_json(a),
            "{\n  \"id\": \"x\",\n  \"source\": \"api\",\n  \"title\": \"X\",\n  \"template\": \"status\",\n"
            "  \"state\": \"active\",\n  \"priority\": \"normal\",\n  \"media\": {\n    \"playing\": false\n  },\n"
            "  \"created_at\": 1,\n  \"updated_at\": 2\n}");
}

TEST(PrettyJson, UsageMatchesGolden) {
  // One day has neither apps nor sessions; the other gives its apps against name order and has
  // quotes in a label.
  DayUsage empty{.date = "2024-05-01"};
  DayUsage full{.date = "2024-05-02",
                .apps = {{"zed", 60000}, {"Code", 120000}},
                .sessions = {FocusRecord{"Write: \"draft\"", 1, 2, 1500000, true, 3}}};
  const std::vector<DayUsage> days{empty, full};
  EXPECT_EQ(write_usage_json(days), golden("usage.json"));
  EXPECT_EQ(write_usage_json({}), "[]");
}

} // namespace
} // namespace pivra::cli

/*
 * Calls the island's commands by name through a CommandTable and checks the JSON replies, the
 * stored pill and the shape the window is cut to. The fixture loads its records from a temporary
 * folder, hands them to the app's states and registers the commands; the tests then vary the fake
 * shell's monitors and the arguments. Typing mode is a process-wide flag outside the fixture, so a
 * test that turns it on must also turn it off.
 */
#include "app/shell/island_commands.h"

#include <gtest/gtest.h>

#include "app/settings/temp_folder_for_test.h"
#include "app/shell/island_placement.h"
#include "app/shell/shell_records.h"
#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

struct IslandCommands {
  TempFolder folder;
  test::FakeApp fake;
  CommandTable table;
  // Initialised from folder.path(), so it has to stay declared below folder. The pointer is shared
  // with the app's states, which lets a test see what a command stored.
  std::shared_ptr<ShellRecords> records = std::make_shared<ShellRecords>(load_shell_records(folder.path()));

  IslandCommands() {
    fake.app->states().manage(records);
    register_island_commands(table);
  }
  CommandResult call(const std::string& name, Json args = Json::object()) {
    return test::call_sync(fake.app, table, name, std::move(args));
  }
};

TEST(IslandCommands, ListMonitorsNamesThemInOrderLeavingOutTheUnnamed) {
  IslandCommands c;
  Monitor named;
  named.name = "DP-1";
  Monitor unnamed;
  Monitor second;
  second.name = "HDMI-1";
  c.fake.shell->monitor_list = std::vector<Monitor>{named, unnamed, second};
  EXPECT_EQ(c.call("list_monitors").value().json, R"(["DP-1","HDMI-1"])");

  // No monitor list at all still answers with an empty array, not an error.
  c.fake.shell->monitor_list = std::nullopt;
  EXPECT_EQ(c.call("list_monitors").value().json, "[]");
  c.fake.shell->monitor_list = std::vector<Monitor>{named};
  // The monitors are asked for through the island window, so without that window the list is empty
  // although a named monitor is set.
  c.fake.shell->windows.erase("island");
  EXPECT_EQ(c.call("list_monitors").value().json, "[]");
}

TEST(IslandCommands, DescribeMonitorsGivesEachNamedMonitorsDescriptionTellingTwinsApart) {
  IslandCommands c;
  Monitor left;
  left.name = "DP-1";
  left.description = "DELL U2720Q · 27-inch · 2560×1440";
  Monitor right = left;
  right.name = "DP-2";
  Monitor plain;
  plain.name = "screen";
  Monitor unnamed;
  c.fake.shell->monitor_list = std::vector<Monitor>{left, right, plain, unnamed};
  // The two equal descriptions get their names in brackets. "screen" has no description, so its
  // name serves as the label, and the unnamed monitor is left out because there would be no name
  // to store for it.
  EXPECT_EQ(c.call("describe_monitors").value().json,
            R"j([{"name":"DP-1","label":"DELL U2720Q · 27-inch · 2560×1440 (DP-1)"},)j"
            R"j({"name":"DP-2","label":"DELL U2720Q · 27-inch · 2560×1440 (DP-2)"},{"name":"screen","label":"screen"}])j");
  c.fake.shell->monitor_list = std::nullopt;
  EXPECT_EQ(c.call("describe_monitors").value().json, "[]");
}

TEST(IslandCommands, SetIslandRectStoresThePillInTheSharedGeometry) {
  IslandCommands c;
  EXPECT_EQ(c.call("set_island_rect", Json{{"x", 230.5}, {"y", 6}, {"width", 300}, {"height", 38}}).value().json,
            "null");
  PillRect pill = c.records->island->pill();
  EXPECT_TRUE(pill.valid);
  EXPECT_EQ(pill.x, 230.5);
  EXPECT_EQ(pill.height, 38);
  // The height is missing, so the call is refused before any geometry is touched.
  EXPECT_FALSE(c.call("set_island_rect", Json{{"x", 1}, {"y", 1}, {"width", 1}}).ok());
}

// A pill larger than the monitors span is refused, naming the side and its
// range, and the pill before it stays.
TEST(IslandCommands, SetIslandRectRefusesAPillLargerThanTheMonitorsSpan) {
  IslandCommands c;
  Monitor left;
  left.area = {0, 0, 1920, 1080};
  left.scale = 1;
  Monitor right;
  right.area = {1920, 0, 1280, 1024};
  right.scale = 1;
  c.fake.shell->monitor_list = std::vector<Monitor>{left, right};
  ASSERT_TRUE(c.call("set_island_rect", Json{{"x", 10}, {"y", 6}, {"width", 300}, {"height", 38}}).ok());
  struct Case {
    double width, height;
    const char* refusal;  // empty: accepted
  };
  // Side by side the monitors span 1920 + 1280 = 3200 across, and the taller one gives 1080 down.
  // So 3200 by 1080 just fits and a width of 3201 is one too many.
  for (const Case& k : std::vector<Case>{
           {3200, 1080, ""},
           {3201, 38, "invalid argument \"width\" for command \"set_island_rect\": expected a number from 0 to 3200"},
           {300, 1e8, "invalid argument \"height\" for command \"set_island_rect\": expected a number from 0 to 1080"},
           {300, 1e10, "invalid argument \"height\" for command \"set_island_rect\": expected a number from 0 to 1080"},
       }) {
    // Puts the known pill back before each case, since the accepted first case replaces it and the
    // check after a refusal compares with this one.
    c.records->island->set_pill(PillRect{true, 10, 6, 300, 38});
    CommandResult result = c.call("set_island_rect", Json{{"x", 10}, {"y", 6}, {"width", k.width}, {"height", k.height}});
    if (std::string(k.refusal).empty()) {
      EXPECT_TRUE(result.ok()) << k.width << "x" << k.height;
      continue;
    }
    ASSERT_FALSE(result.ok()) << k.width << "x" << k.height;
    EXPECT_EQ(result.error().sentence, k.refusal);
    EXPECT_EQ(c.records->island->pill(), (PillRect{true, 10, 6, 300, 38}));
  }
}

TEST(IslandCommands, SetIslandRectCutsTheWindowToThePillWithItsCorners) {
  IslandCommands c;
  struct Case {
    Json radii;
    double expected[4];
  };
  // The pill is 300 by 38, so the largest radius is 38 / 2 = 19: 400 is cut to 19 and -3 becomes
  // 0.
  for (const Case& k : std::vector<Case>{
           {nullptr, {0, 0, 0, 0}},
           {Json::array({19, 19, 19, 19}), {19, 19, 19, 19}},
           // At most half the shorter side; nonsense is no rounding.
           {Json::array({0, 0, 400, -3}), {0, 0, 19, 0}},
       }) {
    Json args{{"x", 230.5}, {"y", 6}, {"width", 300}, {"height", 38}};
    // A null case leaves the argument out altogether, which gives square corners.
    if (!k.radii.is_null()) args["radii"] = k.radii;
    ASSERT_TRUE(c.call("set_island_rect", args).ok());
    const std::optional<VisibleShape> shape = c.fake.shell->visible_shapes["island"];
    ASSERT_TRUE(shape);
    EXPECT_EQ(*shape, (VisibleShape{230.5, 6, 300, 38, {k.expected[0], k.expected[1], k.expected[2], k.expected[3]}}))
        << k.radii.dump();
  }
  // A rectangle that is no rectangle shows nothing of the window.
  ASSERT_TRUE(c.call("set_island_rect", Json{{"x", 1}, {"y", 1}, {"width", -5}, {"height", 3}}).ok());
  // The negative width makes the pill invalid, yet the command succeeds and the window's shape
  // becomes the empty one.
  EXPECT_EQ(c.fake.shell->visible_shapes["island"], VisibleShape{});
  // Radii may be absent, but a value of the wrong type is refused.
  EXPECT_FALSE(c.call("set_island_rect", Json{{"x", 1}, {"y", 1}, {"width", 1}, {"height", 1}, {"radii", "round"}}).ok());
}

TEST(IslandCommands, TypingNeedsBothFlags) {
  IslandCommands c;
  EXPECT_FALSE(c.call("island_typing", Json{{"typing", true}}).ok());
  // The number 1 does not pass for true.
  EXPECT_FALSE(c.call("island_typing", Json{{"typing", 1}, {"restore", true}}).ok());
  // Both refusals came before typing mode was touched.
  EXPECT_FALSE(island_typing_mode());
  EXPECT_EQ(c.call("island_typing", Json{{"typing", true}, {"restore", false}}).value().json, "null");
  EXPECT_TRUE(island_typing_mode());
  // Also clears the process-wide flag for whichever test runs next.
  EXPECT_EQ(c.call("island_typing", Json{{"typing", false}, {"restore", false}}).value().json, "null");
  EXPECT_FALSE(island_typing_mode());
}

} // namespace
} // namespace pivra

/*
 * Checks how programs are named, how users are sorted and merged, and when a use gets a start
 * time. The inputs are fixed values and the times are plain numbers, so neither a clock nor a
 * store is needed.
 */
#include "app/providers/device_users.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

// The name and the flag are tested apart because they can differ: "msedgewebview2.exe" is shown as
// "Edge" and still counts as a web view.
TEST(DeviceUsers, ProgramNames) {
  const struct {
    std::string_view program;
    std::string_view name;
    bool self_or_web_view;
  } cases[] = {
      {"teams", "teams", false},  // the table's keys are Windows program names
      {"ms-teams", "Teams", false},
      {"Teams.exe", "Teams", false},
      {"zoom.real", "Zoom", false},
      {"chromium", "chromium", false},
      {"google-chrome", "Chrome", false},
      {"firefox-esr", "Firefox", false},
      {"msedgewebview2.exe", "Edge", true},
      {"WebKitWebProcess", "WebKitWebProcess", true},
      {"tool_v2.exe", "tool", false},
      {"MyCam.EXE", "MyCam", false},
      {"Cam.Exe", "Cam.Exe", false},  // only ".exe" and ".EXE" are taken off
      {"parec", "parec", false},
      {"pivra_app", "Pivra", true},
      {"pivra-app.exe", "Pivra", true},
      {"PIVRA", "Pivra", true},
      {"pivra-helper", "pivra-helper", false},
      {"_hidden", "An app", false},
      {"", "An app", false},
      {"bad\xff", "bad\xef\xbf\xbd", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(device_user_name(c.program), c.name) << c.program;
    EXPECT_EQ(is_self_or_web_view(c.program), c.self_or_web_view) << c.program;
  }
}

TEST(DeviceUsers, SortedOnceEachAndNamedOnTheCard) {
  // Of the three Teams entries the one without a time sorts first and survives. The times 10 and
  // 20 go with the others, which is why the earliest time below is Zoom's 30.
  std::vector<DeviceUser> users = sorted_device_users({{"Zoom", 30}, {"Teams", 20}, {"Chrome", std::nullopt},
                                                       {"Teams", 10}, {"Teams", std::nullopt}});
  EXPECT_EQ(users, (std::vector<DeviceUser>{{"Chrome", std::nullopt}, {"Teams", std::nullopt}, {"Zoom", 30}}));
  EXPECT_EQ(earliest_since(users), 30u);
  EXPECT_EQ(earliest_since({{"A", std::nullopt}}), std::nullopt);

  const struct {
    std::vector<std::string> names;
    std::string text;
  } cases[] = {
      {{"Chrome"}, "Chrome"},
      {{"Chrome", "Teams"}, "Chrome, Teams"},
      {{"Chrome", "Teams", "Zoom"}, "Chrome, Teams +1"},
      {{"A", "B", "C", "D", "E"}, "A, B +3"},
      {{std::string(300, 'x')}, std::string(240, 'x')},
  };
  // Two names are written out and the rest counted: five names leave "+3". The single name of 300
  // letters shows the cut at 240.
  for (const auto& c : cases) EXPECT_EQ(device_user_names(c.names), c.text);
}

// Use 3 begins at 200 and still has 200 in the third call. After restart() it is as unknown as the
// new use 4, and both get no time.
TEST(DeviceUsers, FirstSeenOnlyForUsesThatBeganWhileWatching) {
  FirstSeen seen;
  using Since = std::vector<std::optional<std::uint64_t>>;
  EXPECT_EQ(seen.see({1, 2}, 100), (Since{std::nullopt, std::nullopt}));  // already there
  EXPECT_EQ(seen.see({2, 3}, 200), (Since{std::nullopt, 200}));
  EXPECT_EQ(seen.see({3, 1}, 300), (Since{200, 300}));  // 1 ended and began again
  seen.restart();
  EXPECT_EQ(seen.see({3, 4}, 400), (Since{std::nullopt, std::nullopt}));
}

} // namespace
} // namespace pivra

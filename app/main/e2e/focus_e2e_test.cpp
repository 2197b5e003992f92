// The focus coach of pivra_app as a user meets it, on a private virtual
// display with a window manager: a session still running when the program
// last stopped is resumed; a window titled with a blocked word is minimised
// once it has been in front for three seconds, with a card on the island and
// a distraction counted in the session file; a second start hands over
// without pruning or restoring anything; quitting from the tray saves today's
// usage with the program's name.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main/e2e/app_process.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::Clock;
using e2e::TempDir;
using e2e::app_env;

TEST(PivraApp, FocusSessionMinimisesADistractionAndQuitSavesTheDay) {
  test::XServer display;
  display.apply_to_process();
  TempDir data;
  TempDir runtime;
  const std::map<std::string, std::string> env = app_env(data, runtime);
  write_test_file(data.path() / "settings.json", R"({"focus":{"distraction_mode":"minimize","blocklist":["youtube"]}})");
  const auto now = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  const std::filesystem::path usage = data.path() / "usage";
  const std::filesystem::path session_file = usage / "focus-session.json";
  write_test_file(session_file, R"({"kind":"focus","label":"Deep work","started_at":)" + std::to_string(now - 60'000) +
                          R"(,"ends_at":)" + std::to_string(now + 24 * 60'000) + R"(,"distractions":0})");

  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] local API listening on http://127.0.0.1:", 90s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("[pivra] page ready: tray-menu\n", 90s)) << app.output();
  ASSERT_EQ(test::run_tool({"xdotool", "mousemove", "20", "20"}, display.env()).exit_code, 0);  // the user is here

  test::TestWindow player(PIVRA_TEST_X_CLIENT, display.env(), {"--window", "YouTube - Player"});
  const auto activated = Clock::now();
  EXPECT_TRUE(test::wait_until(
      [&] {
        return test::run_tool({"xprop", "-id", player.id(), "WM_STATE"}, display.env()).out.find("Iconic") !=
               std::string::npos;
      },
      30s))
      << app.output();
  std::cerr << "minimised " << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - activated).count()
            << " ms after the window came to the front\n";

  AppProcess listing(env, {PIVRA_CLI_EXE, "ls", "--json"});
  ASSERT_EQ(listing.wait_for_exit(20s), 0) << listing.output();
  EXPECT_NE(listing.output().find(R"("title": "Minimised Youtube")"), std::string::npos) << listing.output();
  EXPECT_NE(listing.output().find("\"subtitle\": \"Focus session \xC2\xB7 1 distraction\""), std::string::npos)
      << listing.output();
  EXPECT_TRUE(test::wait_until([&] { return read_test_file(session_file).find(R"("distractions":1})") != std::string::npos; }))
      << read_test_file(session_file);

  // A second start finds the first and changes nothing: an old day file
  // (which a start-up deletes) and the session file stay as they are.
  write_test_file(usage / "2000-01-01.json", "{}");
  const std::string session_before = read_test_file(session_file);
  AppProcess second(env);
  std::optional<int> handed_over = second.wait_for_exit(30s);
  ASSERT_TRUE(handed_over) << second.output();
  EXPECT_EQ(*handed_over, 0) << second.output();
  EXPECT_TRUE(std::filesystem::exists(usage / "2000-01-01.json"));
  EXPECT_EQ(read_test_file(session_file), session_before);

  // The command-line tool drives the same coach through the local API; the
  // resumed session, ended by the new start, is today's one record.
  AppProcess start(env, {PIVRA_CLI_EXE, "focus", "25m", "Deep", "work"});
  ASSERT_EQ(start.wait_for_exit(20s), 0) << start.output();
  EXPECT_TRUE(std::regex_match(start.output(), std::regex(R"(Focusing on Deep work )" "\xC2\xB7" R"( 2[45]m \d+s left )"
                                                          "\xC2\xB7" R"( 0 distractions\nToday: \d+m focused in 1 session\.\n)")))
      << start.output();
  AppProcess shown(env, {PIVRA_CLI_EXE, "ls", "--json"});
  ASSERT_EQ(shown.wait_for_exit(20s), 0) << shown.output();
  EXPECT_NE(shown.output().find(R"("title": "Deep work")"), std::string::npos) << shown.output();
  AppProcess stop(env, {PIVRA_CLI_EXE, "focus", "stop"});
  ASSERT_EQ(stop.wait_for_exit(20s), 0) << stop.output();
  // It says what it stopped.
  EXPECT_TRUE(std::regex_match(stop.output(), std::regex(R"(Stopped focusing on Deep work after [0-9hms ]+\. )"
                                                         R"(Today: \d+m focused in 1 session\.\n)")))
      << stop.output();
  AppProcess again(env, {PIVRA_CLI_EXE, "focus", "stop"});
  ASSERT_EQ(again.wait_for_exit(20s), 0) << again.output();
  EXPECT_TRUE(std::regex_match(again.output(), std::regex(R"(No focus session running\. Today: \d+m focused in 1 session\.\n)")))
      << again.output();
  AppProcess week(env, {PIVRA_CLI_EXE, "usage", "--days", "7", "--json"});
  ASSERT_EQ(week.wait_for_exit(20s), 0) << week.output();
  std::vector<std::string> dates;
  const std::regex date_key(R"x("date": "(\d{4}-\d\d-\d\d)")x");
  for (auto it = std::sregex_iterator(week.output().begin(), week.output().end(), date_key); it != std::sregex_iterator(); ++it) {
    dates.push_back((*it)[1]);
  }
  ASSERT_EQ(dates.size(), 7u) << week.output();
  EXPECT_TRUE(std::is_sorted(dates.begin(), dates.end()));
  const std::time_t now_seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&now_seconds, &local);
  char today[11];
  std::strftime(today, sizeof today, "%Y-%m-%d", &local);
  EXPECT_EQ(dates.back(), today);

  app.send_line("tray-menu window.__PIVRA__.invoke('tray_menu_action', {action: 'quit'})");
  std::optional<int> code = app.wait_for_exit(30s);
  ASSERT_TRUE(code) << app.output();
  EXPECT_EQ(*code, 0) << app.output();
  std::string saved;
  for (const auto& entry : std::filesystem::directory_iterator(usage)) {
    const std::string name = entry.path().filename().string();
    if (name != "2000-01-01.json" && name != "focus-session.json") saved += name + " " + read_test_file(entry.path()) + "\n";
  }
  EXPECT_NE(saved.find(R"("apps":{"pivra_test_x_client":)"), std::string::npos) << saved;
}

} // namespace
} // namespace pivra

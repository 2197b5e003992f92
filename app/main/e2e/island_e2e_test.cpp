// The island among other windows, on a private virtual display with a window
// manager, driven with the real pointer (xdotool) and window manager
// (wmctrl): after a card's peek, pointing at the pill expands the island and
// a click on a button reaches an event-stream client; with expand_on_hover
// off a click expands it; a full-screen window hides the island and frees
// the reserved strip, which comes back with the island afterwards; the strip
// shrinks the work area by exactly its height, is named in appbar.lock and
// watched by a guard process; killing the application gives the strip back
// and ends the guard, and the next start deletes the stale lock file; links
// placed at the lock file's name are never written through. The guard
// switch on its own: missing arguments end it at once, a living
// process keeps it waiting until that process ends.

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/main/e2e/api_stream.h"
#include "app/main/e2e/app_process.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::ask_page;
using e2e::TempDir;
using Clock = std::chrono::steady_clock;

struct Point {
  long x = 0;
  long y = 0;
};

// What the window manager and the X server say, through the usual tools.
class Desktop {
 public:
  explicit Desktop(const test::XServer& display) : display_(display) {}

  std::string tool(const std::vector<std::string>& argv) const { return test::run_tool(argv, display_.env()).out; }

  // The first desktop's work area: x, y, width, height.
  std::vector<long> work_area() const {
    std::string out = tool({"xprop", "-root", "_NET_WORKAREA"});
    std::vector<long> values;
    std::smatch number;
    for (auto at = out.cbegin(); values.size() < 4 && std::regex_search(at, out.cend(), number, std::regex(R"(\d+)"));
         at = number.suffix().first) {
      values.push_back(std::stol(number.str()));
    }
    return values;
  }

  unsigned long active_window() const {
    std::smatch id;
    std::string out = tool({"xprop", "-root", "_NET_ACTIVE_WINDOW"});
    if (!std::regex_search(out, id, std::regex(R"(window id # (0x[0-9a-f]+))"))) return 0;
    return std::stoul(id[1], nullptr, 16);
  }

  bool viewable(unsigned long window) const {
    return tool({"xwininfo", "-id", std::to_string(window)}).find("Map State: IsViewable") != std::string::npos;
  }

  // The one visible window with exactly this title.
  std::optional<unsigned long> visible_window(const std::string& title) const {
    std::string out = tool({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    if (out.empty()) return std::nullopt;
    return std::stoul(out);
  }

  std::optional<Point> position(unsigned long window) const {
    std::smatch at;
    std::string out = tool({"xdotool", "getwindowgeometry", std::to_string(window)});
    if (!std::regex_search(out, at, std::regex(R"(Position: (-?\d+),(-?\d+))"))) return std::nullopt;
    return Point{std::stol(at[1]), std::stol(at[2])};
  }

  void point_at(Point p) const { tool({"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y)}); }
  void click_at(Point p) const {
    tool({"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
  }

 private:
  const test::XServer& display_;
};

// The guard processes watching `app`, by their command lines.
std::vector<pid_t> guards_of(pid_t app) {
  std::vector<pid_t> found;
  const std::string wanted = std::string("--appbar-guard") + '\0' + std::to_string(app) + '\0';
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (read_test_file(entry.path() / "cmdline").find(wanted) != std::string::npos) found.push_back(std::stoi(name));
  }
  return found;
}

// Gone, or a zombie nobody has reaped yet.
bool process_ended(pid_t pid) {
  std::string stat = read_test_file("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return true;
  std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// Waits on a page expression until it gives `wanted`.
bool page_shows(AppProcess& app, const std::string& expression, const std::string& wanted) {
  return test::wait_until([&] { return ask_page(app, "island", expression) == wanted; }, 30s);
}

const std::string kIslandMode =
    "[...document.querySelector('.island').classList].find((c) => c.startsWith('mode-'))";

// The centre of a page element in screen pixels, once the island has
// stopped moving it (six answers in a row agree): the island window sits at
// `origin`, and the page's pixels are the screen's at scale 1.
std::optional<Point> centre_of(AppProcess& app, const Point& origin, const std::string& element) {
  const std::string expression = "(() => { const r = " + element +
                                 ".getBoundingClientRect(); return Math.round(r.x + r.width / 2) + ' ' + "
                                 "Math.round(r.y + r.height / 2); })()";
  std::string answer;
  int same = 0;
  if (!test::wait_until([&] {
        const std::string previous = std::exchange(answer, ask_page(app, "island", expression));
        same = answer == previous ? same + 1 : 0;
        return same == 5;
      })) {
    return std::nullopt;
  }
  std::istringstream in(answer);
  Point p;
  if (!(in >> p.x >> p.y)) return std::nullopt;
  return Point{origin.x + p.x, origin.y + p.y};
}

void save_settings(AppProcess& app, const std::string& changes) {
  const std::size_t before = app.occurrences("event settings-changed to island");
  e2e::run_in_page(app, "settings",
                   "window.__PIVRA__.invoke('get_settings').then((s) => window.__PIVRA__.invoke('save_settings', "
                   "{settings: " + changes + "}))");
  ASSERT_TRUE(app.wait_for_count("event settings-changed to island", before + 1, 20s)) << app.output();
}

TEST(IslandOnTheDesktop, PointerClicksFullScreenAndTheReservedStrip) {
  test::XServer display;
  display.apply_to_process();
  Desktop desktop(display);
  TempDir data;
  TempDir runtime;
  TempDir config;
  // Reduced motion: the island's frame takes each size at once, so where a
  // button is measured is where it stays (a busy machine slows animations
  // down, and pauses look like their end).
  write_test_file(config.path() / "gtk-3.0" / "settings.ini", "[Settings]\ngtk-enable-animations=0\n");
  std::map<std::string, std::string> env = e2e::app_env(data, runtime);
  env["XDG_CONFIG_HOME"] = config.path().string();
  // Not a first run: the island's own views, without the tour's invitation.
  write_test_file(data.path() / "settings.json", "{\"tour_done\": true}\n");
  const std::filesystem::path lock = data.path() / "appbar.lock";
  const std::vector<long> whole{0, 0, 1280, 800};
  // Medium island, pill shape, offset 6 at scale 1: (6 + 38 + 2) pixels.
  const std::vector<long> reserved{0, 46, 1280, 754};

  std::optional<AppProcess> app;
  app.emplace(env);
  ASSERT_TRUE(app->wait_for_output("[pivra] local API listening on", 90s)) << app->output();
  ASSERT_TRUE(app->wait_for_output("[pivra] command list_activities from island: replied\n", 60s)) << app->output();
  ASSERT_TRUE(app->wait_for_output("[pivra] command event:listen from settings: replied\n", 60s)) << app->output();
  std::optional<e2e::ApiFile> api = e2e::read_api_file(data.path() / "api.json");
  ASSERT_TRUE(api);
  e2e::EventStream stream(api->port, api->token);
  ASSERT_TRUE(stream.connected());
  ASSERT_TRUE(stream.wait_for("\r\n\r\n", 60s)) << stream.received();

  std::optional<unsigned long> island;
  ASSERT_TRUE(test::wait_until([&] { return (island = desktop.visible_window("Pivra")).has_value(); }));
  std::optional<Point> origin = desktop.position(*island);
  ASSERT_TRUE(origin);

  // A permission card; its peek ends with the island compact again.
  AppProcess push(env, {PIVRA_CLI_EXE, "push", "Allow Bash?", "--id", "perm", "-a", "Allow", "-a", "Deny", "--json"});
  ASSERT_EQ(push.wait_for_exit(20s), 0) << push.output();
  std::smatch allow;
  const std::string pushed = push.output();
  ASSERT_TRUE(std::regex_search(pushed, allow, std::regex(R"re("id":\s*"([^"]+)",\s*"label":\s*"Allow")re"))) << pushed;
  ASSERT_TRUE(page_shows(*app, kIslandMode, "mode-compact")) << "the island is compact once the peek ends";

  // Pointing at the pill expands the island; its button takes the click.
  std::optional<Point> pill = centre_of(*app, *origin, "document.querySelector('.island')");
  ASSERT_TRUE(pill);
  desktop.point_at(*pill);
  ASSERT_TRUE(app->wait_for_output("[pivra] event island-hover to island", 20s)) << app->output();
  ASSERT_TRUE(page_shows(*app, kIslandMode, "mode-expanded"));
  const std::string allow_button =
      "[...document.querySelectorAll('.card-actions button')].find((b) => b.textContent === 'Allow')";
  std::optional<Point> button = centre_of(*app, *origin, allow_button);
  ASSERT_TRUE(button);
  // The click waits until the page itself sees the pointer on the button: only then does the
  // island take pointer input there.
  desktop.point_at(*button);
  ASSERT_TRUE(page_shows(*app, allow_button + ".matches(':hover')", "true")) << app->output();
  desktop.click_at(*button);
  ASSERT_TRUE(stream.wait_for("event: action.invoked\n", 20s)) << stream.received() << app->output();
  EXPECT_TRUE(stream.wait_for(R"("activity_id":"perm","action_id":")" + allow.str(1) + "\"", 60s)) << stream.received();

  // With expand_on_hover off, pointing does nothing more and a click expands.
  desktop.point_at(Point{640, 700});
  ASSERT_TRUE(page_shows(*app, kIslandMode, "mode-idle"));
  save_settings(*app, "{...s, expand_on_hover: false}");
  AppProcess second(env, {PIVRA_CLI_EXE, "push", "Build", "--id", "build"});
  ASSERT_EQ(second.wait_for_exit(20s), 0) << second.output();
  ASSERT_TRUE(page_shows(*app, kIslandMode, "mode-compact"));
  pill = centre_of(*app, *origin, "document.querySelector('.island')");
  ASSERT_TRUE(pill);
  const std::size_t hovers = app->occurrences("[pivra] event island-hover to island");
  desktop.point_at(*pill);
  ASSERT_TRUE(app->wait_for_count("[pivra] event island-hover to island", hovers + 1, 20s)) << app->output();
  desktop.click_at(*pill);
  EXPECT_TRUE(page_shows(*app, kIslandMode, "mode-expanded"));
  desktop.point_at(Point{640, 700});

  // The strip: the work area loses exactly its height; the lock file names
  // the strip's window; a guard watches the application.
  ASSERT_EQ(desktop.work_area(), whole);
  save_settings(*app, "{...s, appearance: {...s.appearance, reserve_space: true}}");
  ASSERT_TRUE(test::wait_until([&] { return desktop.work_area() == reserved; })) << desktop.tool({"xprop", "-root"});
  ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(lock); }));
  const std::string strip_window = read_test_file(lock);
  EXPECT_NE(desktop.tool({"xprop", "-id", strip_window, "WM_CLASS"}).find("\"PivraAppBar\""), std::string::npos);
  std::vector<pid_t> guards;
  ASSERT_TRUE(test::wait_until([&] { return (guards = guards_of(app->pid())).size() == 1; }));

  // A full-screen window hides the island and frees the strip; leaving full
  // screen shows the island again without making it the active window.
  test::ChildProcess other(PIVRA_TEST_X_CLIENT, {"--window", "island-e2e-full-screen"}, display.env());
  std::optional<std::string> ready = other.read_stdout_line();
  ASSERT_TRUE(ready && ready->rfind("window ", 0) == 0);
  const std::string full_screen = ready->substr(7);
  ASSERT_TRUE(test::wait_until([&] { return desktop.viewable(std::stoul(full_screen)); }));
  desktop.tool({"wmctrl", "-i", "-a", full_screen});
  const auto full_at = Clock::now();
  desktop.tool({"wmctrl", "-i", "-r", full_screen, "-b", "add,fullscreen"});
  ASSERT_TRUE(test::wait_until([&] { return !desktop.viewable(*island); }));
  std::cout << "island hidden "
            << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - full_at).count()
            << " ms after the window went full screen\n";
  EXPECT_TRUE(test::wait_until([&] { return desktop.work_area() == whole; }));
  desktop.tool({"wmctrl", "-i", "-r", full_screen, "-b", "remove,fullscreen"});
  ASSERT_TRUE(test::wait_until([&] { return desktop.viewable(*island); }));
  EXPECT_NE(desktop.active_window(), *island);
  EXPECT_TRUE(test::wait_until([&] { return desktop.work_area() == reserved; }));
  other.close_stdin();
  other.finish();

  // Off gives the area, the lock file and the guard back.
  save_settings(*app, "{...s, appearance: {...s.appearance, reserve_space: false}}");
  EXPECT_TRUE(test::wait_until([&] { return desktop.work_area() == whole; }));
  EXPECT_TRUE(test::wait_until([&] { return !std::filesystem::exists(lock); }));
  EXPECT_TRUE(test::wait_until([&] { return process_ended(guards[0]); }));

  // Killed outright: the X server takes the strip away with the window, the
  // guard sees the application end and ends too.
  save_settings(*app, "{...s, appearance: {...s.appearance, reserve_space: true}}");
  ASSERT_TRUE(test::wait_until([&] { return desktop.work_area() == reserved; }));
  ASSERT_TRUE(test::wait_until([&] { return (guards = guards_of(app->pid())).size() == 1; }));
  ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(lock); }));
  const auto killed_at = Clock::now();
  ::kill(app->pid(), SIGKILL);
  EXPECT_TRUE(test::wait_until([&] { return desktop.work_area() == whole; }));
  EXPECT_TRUE(test::wait_until([&] { return process_ended(guards[0]); }));
  std::cout << "guard ended "
            << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed_at).count()
            << " ms after the application was killed\n";
  EXPECT_TRUE(std::filesystem::exists(lock)) << "nobody was left to delete it";
  app.reset();

  // The next start deletes the stale lock file (and, with the strip off, writes none).
  std::string settings = read_test_file(data.path() / "settings.json");
  settings = std::regex_replace(settings, std::regex(R"("reserve_space": true)"), R"("reserve_space": false)");
  write_test_file(data.path() / "settings.json", settings);
  app.emplace(env);
  ASSERT_TRUE(app->wait_for_output("[pivra] command list_activities from island: replied\n", 90s)) << app->output();
  EXPECT_FALSE(std::filesystem::exists(lock));
  EXPECT_EQ(desktop.work_area(), whole);
}

// appbar.lock is written by replacing whatever stands at its name: a link
// placed there after start-up, to a user's file outside the data folder or
// to nothing, is never written through when the strip is reserved.
TEST(IslandOnTheDesktop, LinksAtTheStripLockLeaveTheOutsideUntouched) {
  test::XServer display;
  display.apply_to_process();
  Desktop desktop(display);
  TempDir data;
  TempDir runtime;
  TempDir outside;
  std::map<std::string, std::string> env = e2e::app_env(data, runtime);
  write_test_file(data.path() / "settings.json", "{\"tour_done\": true}\n");
  const std::filesystem::path lock = data.path() / "appbar.lock";
  const std::string users_text(5880, 'u');
  write_test_file(outside.path() / "user-file", users_text);
  const std::vector<long> whole{0, 0, 1280, 800};

  AppProcess app(env);
  ASSERT_TRUE(app.wait_for_output("[pivra] command list_activities from island: replied\n", 90s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("[pivra] command event:listen from settings: replied\n", 60s)) << app.output();
  ASSERT_TRUE(test::wait_until([&] { return desktop.work_area() == whole; }));

  struct Case {
    const char* what;
    std::filesystem::path target;
  };
  const Case cases[] = {{"a link to a user's file", outside.path() / "user-file"},
                        {"a dangling link", outside.path() / "made-by-the-strip"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_symlink(c.target, lock);
    save_settings(app, "{...s, appearance: {...s.appearance, reserve_space: true}}");
    ASSERT_TRUE(test::wait_until([&] { return desktop.work_area() != whole; })) << desktop.tool({"xprop", "-root"});
    EXPECT_TRUE(test::wait_until([&] { return std::filesystem::is_regular_file(std::filesystem::symlink_status(lock)); }))
        << "the lock is a file of the data folder";
    EXPECT_EQ(read_test_file(outside.path() / "user-file"), users_text);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(outside.path() / "made-by-the-strip")));
    save_settings(app, "{...s, appearance: {...s.appearance, reserve_space: false}}");
    ASSERT_TRUE(test::wait_until([&] { return desktop.work_area() == whole; }));
    ASSERT_TRUE(test::wait_until([&] { return !std::filesystem::exists(std::filesystem::symlink_status(lock)); }));
  }
}

TEST(AppbarGuardSwitch, EndsAtOnceWithoutArgumentsAndWaitsForALivingProcess) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--appbar-guard"}, {"--appbar-guard", "1"}, {"--appbar-guard", "x", "5"}}) {
    test::ChildProcess guard(PIVRA_APP_EXE, args, {{"DISPLAY", std::nullopt}});
    test::ChildProcess::Finished done = guard.finish(20s);
    EXPECT_EQ(done.exit_code, 0) << args.size();
    EXPECT_EQ(done.out + done.err, "");
  }

  test::ChildProcess watched("/bin/sleep", {"600"}, {});
  test::ChildProcess guard(PIVRA_APP_EXE, {"--appbar-guard", std::to_string(watched.pid()), "4242"},
                           {{"DISPLAY", std::nullopt}});
  // It waits once it holds a descriptor for the watched process.
  const std::filesystem::path fds = "/proc/" + std::to_string(guard.pid()) + "/fd";
  ASSERT_TRUE(test::wait_until([&] {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
      if (std::filesystem::read_symlink(fd.path(), error).string() == "anon_inode:[pidfd]") return true;
    }
    return false;
  }));
  EXPECT_FALSE(guard.has_ended());
  ::kill(watched.pid(), SIGKILL);
  test::ChildProcess::Finished done = guard.finish(20s);
  EXPECT_EQ(done.exit_code, 0);
}

} // namespace
} // namespace pivra

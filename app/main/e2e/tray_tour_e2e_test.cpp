// The tray panel and the island's tour in pivra_app on a private virtual
// display with a real tray host (trayer): a first run shows the tour's
// invitation, the pointer over it opens its card and clicking through its steps stores
// the tour as done; a right click on the tray icon shows the panel as wide as
// the panel and exactly as tall as its menu; the keyboard reaches the panel
// (Escape closes it, with no row focused yet) and
// "Take the tour" brings the invitation back; "Quit Pivra" ends the program
// with 0. A tray host that starts only after Pivra has fallen back to its
// indicator still gets the tray icon, and its right click the panel.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "app/main/e2e/app_process.h"
#include "app/main/e2e/page_window.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::PageWindow;
using e2e::TempDir;

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

std::optional<Geometry> geometry_of(const std::string& window, const test::XServer& display) {
  auto shown = test::run_tool({"xdotool", "getwindowgeometry", "--shell", window}, display.env());
  std::smatch x, y, w, h;
  if (shown.exit_code != 0 || !std::regex_search(shown.out, x, std::regex(R"(X=(-?\d+))")) ||
      !std::regex_search(shown.out, y, std::regex(R"(Y=(-?\d+))")) ||
      !std::regex_search(shown.out, w, std::regex(R"(WIDTH=(\d+))")) ||
      !std::regex_search(shown.out, h, std::regex(R"(HEIGHT=(\d+))"))) {
    return std::nullopt;
  }
  return Geometry{std::stoi(x[1]), std::stoi(y[1]), std::stoi(w[1]), std::stoi(h[1])};
}

std::string tour_button(const std::string& text) {
  return "[...document.querySelectorAll('.tour-card button')].find((b) => b.textContent.trim() === '" + text + "')";
}

// The island's frame follows its content with an animation and clips it
// meanwhile: an element is clicked once it has stopped moving and its centre
// is really it, not something the frame still covers.
void click_when_still(PageWindow& page, const std::string& element) {
  const std::string state = "(() => { const e = " + element +
                            "; if (!e) return 'none'; const r = e.getBoundingClientRect(); "
                            "const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2); "
                            "return JSON.stringify(r) + (hit && e.contains(hit) ? ' hit' : ' covered'); })()";
  std::string before = page.ask(state);
  ASSERT_TRUE(test::wait_until([&] {
    const std::string now = page.ask(state);
    const bool still = now == before && now.ends_with(" hit");
    before = now;
    return still;
  })) << element << ": " << before;
  page.click(element, false);
}

TEST(TrayAndTour, FirstRunTourTrayPanelKeysAndQuit) {
  test::XServer display;
  display.apply_to_process();
  TempDir data;
  TempDir runtime;
  TempFolder home;
  std::map<std::string, std::string> env = e2e::app_env(data, runtime);
  env["HOME"] = home.path().string();
  env["XDG_CONFIG_HOME"] = (home.path() / "config").string();
  // The session's PATH holds ~/.local/bin, as the default ~/.profile makes it once the folder exists.
  const char* inherited_path = std::getenv("PATH");
  const std::string session_path =
      (home.path() / ".local/bin").string() + ":" + (inherited_path ? inherited_path : "/usr/bin:/bin");
  env["PATH"] = session_path;

  // The tray host, a small panel at the bottom right.
  test::ServiceProcess trayer({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height",
                             "24", "--SetDockType", "true", "--SetPartialStrut", "true"},
                            display.env(), false, home.path() / "trayer.log");

  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] tray icon: embedded\n", 90s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("[pivra] command get_settings from island: replied\n", 90s)) << app.output();

  // A first run (no settings, no api.json at start) invites to the tour.
  // The island, the tray panel and the tray icon's own window share the title; sizes tell them apart.
  auto wider_than = [&](int width, const std::string& other) {
    return [&display, width, other](const std::string& id) {
      const std::optional<Geometry> g = geometry_of(id, display);
      return id != other && g && g->width > width;
    };
  };
  PageWindow island(app, display, "island", "^Pivra$");
  ASSERT_TRUE(island.find_window(std::nullopt, wider_than(300, "")));
  std::string pill;
  EXPECT_TRUE(test::wait_until([&] {
    return (pill = island.ask("document.querySelector('.tour-pill .compact-title')?.textContent")) ==
           "Hi, I'm Pivra — hover me";
  })) << pill;

  // The pointer over the invitation opens the card, which stays when the
  // pointer leaves; Next four times and Done store the tour as done.
  const std::string at = island.ask(
      "(() => { const r = document.querySelector('.tour-pill').getBoundingClientRect(); "
      "return Math.round(r.x + r.width / 2) + ' ' + Math.round(r.y + r.height / 2); })()");
  const std::size_t space = at.find(' ');
  ASSERT_NE(space, std::string::npos) << at;
  ASSERT_EQ(test::run_tool({"xdotool", "mousemove", "--window", island.window(), at.substr(0, space),
                            at.substr(space + 1)},
                           display.env())
                .exit_code,
            0);
  ASSERT_TRUE(test::wait_until([&] { return island.ask("document.querySelectorAll('.tour-card').length") == "1"; }))
      << app.output();
  ASSERT_EQ(test::run_tool({"xdotool", "mousemove", "640", "700"}, display.env()).exit_code, 0);
  ASSERT_TRUE(app.wait_for_count("[pivra] event island-hover to island\n", 2, 60s)) << app.output();
  EXPECT_EQ(island.ask("document.querySelectorAll('.tour-card').length"), "1");
  // The frame may still move its content after a step has changed: a click
  // that met nothing is made again.
  auto step_text = [&] {
    return island.ask("document.querySelectorAll('.tour-card').length + ' ' + "
                      "document.querySelector('.tour-dots').getAttribute('aria-label')");
  };
  const std::string tour_code = "document.querySelector('.tour-code')?.textContent ?? ''";
  std::string advice;
  for (int step = 2; step <= 5; ++step) {
    const std::string expected = "1 Step " + std::to_string(step) + " of 5";
    EXPECT_TRUE(test::wait_until(
        [&] {
          if (step_text() == expected) return true;
          click_when_still(island, tour_button("Next"));
          return test::wait_until([&] { return step_text() == expected; }, 3s);
        },
        60s))
        << expected;
    if (step != 4) continue;
    // The step that names a command: pivra is not on PATH yet, so it offers
    // the switch in place of the command, and one click puts it there.
    EXPECT_EQ(island.ask("document.querySelector('.tour-body').textContent.includes('pivra push')"), "false");
    EXPECT_TRUE(test::wait_until(
        [&] {
          if (!island.ask(tour_code).empty()) return true;
          click_when_still(island, tour_button("Add pivra to PATH"));
          return test::wait_until([&] { return !island.ask(tour_code).empty(); }, 3s);
        },
        60s))
        << app.output();
    advice = island.ask(tour_code);
  }
  EXPECT_EQ(advice, "pivra push \"Deploying\" --progress 40%");
  EXPECT_EQ(std::filesystem::read_symlink(home.path() / ".local/bin/pivra").filename(), "pivra");
  const std::string finished = "[pivra] command finish_tour from island: replied\n";
  ASSERT_TRUE(test::wait_until(
      [&] {
        if (app.occurrences(finished) > 0 || island.ask("document.querySelectorAll('.tour-card').length") == "0") {
          return app.wait_for_output(finished, 20s);
        }
        click_when_still(island, tour_button("Done"));
        return app.wait_for_output(finished, 3s);
      },
      60s))
      << app.output();
  EXPECT_EQ(app.occurrences(finished), 1u);
  EXPECT_NE(read_test_file(data.path() / "settings.json").find("\"tour_done\": true"), std::string::npos);
  EXPECT_TRUE(test::wait_until([&] { return island.ask("document.querySelectorAll('.tour-card, .tour-pill').length") == "0"; }));

  // The tour's advice, typed into a shell of that session, works by name.
  const test::EnvChanges terminal{{"PATH", session_path}, {"HOME", home.path().string()},
                                  {"PIVRA_DATA_DIR", data.path().string()}};
  const auto pushed = test::run_tool({"bash", "-c", advice}, terminal, 30s);
  EXPECT_EQ(pushed.exit_code, 0) << pushed.out << pushed.err;
  EXPECT_EQ(pushed.err.find("command not found"), std::string::npos) << pushed.err;
  const auto listed = test::run_tool({"bash", "-c", "pivra ls"}, terminal, 30s);
  EXPECT_NE(listed.out.find("Deploying"), std::string::npos) << listed.out << listed.err;

  // A right click on the icon shows the panel: 268 wide and as tall as its menu.
  auto host = test::run_tool({"xdotool", "search", "--onlyvisible", "--class", "trayer"}, display.env());
  ASSERT_EQ(host.exit_code, 0) << host.err;
  const std::string host_window = host.out.substr(0, host.out.find('\n'));
  const std::optional<Geometry> icon = geometry_of(host_window, display);
  ASSERT_TRUE(icon);
  auto right_click_icon = [&] {
    auto clicked = test::run_tool({"xdotool", "mousemove", std::to_string(icon->x + icon->width / 2),
                                   std::to_string(icon->y + icon->height / 2), "click", "3"},
                                  display.env());
    ASSERT_EQ(clicked.exit_code, 0) << clicked.err;
  };
  right_click_icon();
  ASSERT_TRUE(app.wait_for_output("[pivra] event tray-menu-shown to tray-menu\n", 20s)) << app.output();
  PageWindow panel(app, display, "tray-menu", "^Pivra$");
  ASSERT_TRUE(panel.find_window(std::nullopt, wider_than(100, island.window())));
  std::string menu_height;
  std::optional<Geometry> shown;
  EXPECT_TRUE(test::wait_until([&] {
    menu_height = panel.ask("Math.ceil(parseFloat(getComputedStyle(document.querySelector('.menu')).height))");
    shown = geometry_of(panel.window(), display);
    return shown && shown->width == 268 && std::to_string(shown->height) == menu_height;
  })) << menu_height << " " << (shown ? std::to_string(shown->width) + "x" + std::to_string(shown->height) : "none");

  const std::string action_replied = "[pivra] command tray_menu_action from tray-menu: replied\n";
  // Tab, Up, Up, Return: from the first row round to "Take the tour".
  for (const char* key : {"Tab", "Up", "Up", "Return"}) ASSERT_TRUE(panel.press(key));
  ASSERT_TRUE(app.wait_for_output(action_replied, 20s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("[pivra] event tour-start to island\n", 20s)) << app.output();
  // The tour starts again: as its pill, or at once as its card when the
  // island happens to be open under the pointer.
  EXPECT_TRUE(test::wait_until(
      [&] { return island.ask("document.querySelectorAll('.tour-pill, .tour-card').length") == "1"; }));

  // A right click shows the panel again. A panel that lost the focus at once
  // (a busy display) is opened again.
  auto show_again = [&] {
    ASSERT_TRUE(test::wait_until([&] { return panel.ask("document.visibilityState") == "hidden"; }));
    ASSERT_TRUE(test::wait_until(
        [&] {
          if (panel.ask("document.visibilityState") != "visible") right_click_icon();
          return test::wait_until([&] { return panel.ask("document.visibilityState") == "visible"; }, 3s);
        },
        60s))
        << app.output();
    ASSERT_TRUE(panel.find_window(std::nullopt, wider_than(100, island.window())));
  };
  // Escape closes it, though no row of the new menu has the focus. A panel
  // that lost the focus before the key arrived hid itself without hearing it:
  // it is shown again and the key sent again.
  ASSERT_TRUE(test::wait_until(
      [&] {
        show_again();
        if (!test::wait_until([&] { return panel.ask("document.hasFocus()") == "true"; }, 5s)) return false;
        if (!panel.press("Escape")) return false;
        return app.wait_for_count(action_replied, 2, 5s);
      },
      90s))
      << app.output();

  // "Quit Pivra" ends the program with 0.
  show_again();
  panel.click("[...document.querySelectorAll('.item')].find((b) => b.textContent === 'Quit Pivra')");
  EXPECT_EQ(app.wait_for_exit(60s), std::optional<int>(0)) << app.output();
}

TEST(TrayAndTour, ATrayHostThatStartsLaterGetsTheIconAndItsPanel) {
  test::XServer display;
  display.apply_to_process();
  TempDir data;
  TempDir runtime;
  TempFolder home;
  write_test_file(data.path() / "settings.json", R"({"tour_done": true})");
  std::map<std::string, std::string> env = e2e::app_env(data, runtime);
  env["HOME"] = home.path().string();
  env["XDG_CONFIG_HOME"] = (home.path() / "config").string();
  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] tray icon: no system tray host, using an indicator\n", 90s)) << app.output();

  test::ServiceProcess trayer({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height",
                               "24", "--SetDockType", "true", "--SetPartialStrut", "true"},
                              display.env(), false, home.path() / "trayer.log");
  ASSERT_TRUE(app.wait_for_output("[pivra] tray icon: embedded\n", 60s)) << app.output();
  EXPECT_NE(app.output().find("[pivra] tray icon: a system tray host arrived, the indicator is gone\n"),
            std::string::npos)
      << app.output();

  std::string host_window;
  ASSERT_TRUE(test::wait_until([&] {
    auto host = test::run_tool({"xdotool", "search", "--onlyvisible", "--class", "trayer"}, display.env());
    host_window = host.out.substr(0, host.out.find('\n'));
    return host.exit_code == 0 && !host_window.empty();
  }));
  // The host may still be settling its icons: the click is made again until
  // the panel shows.
  EXPECT_TRUE(test::wait_until(
      [&] {
        const std::optional<Geometry> icon = geometry_of(host_window, display);
        if (!icon) return false;
        test::run_tool({"xdotool", "mousemove", std::to_string(icon->x + icon->width / 2),
                        std::to_string(icon->y + icon->height / 2), "click", "3"},
                       display.env());
        return app.wait_for_output("[pivra] event tray-menu-shown to tray-menu\n", 5s);
      },
      60s))
      << app.output();
}

} // namespace
} // namespace pivra

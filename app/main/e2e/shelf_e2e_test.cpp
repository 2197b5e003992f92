// The shelf of pivra_app on a private virtual display, with real pointer
// drags (xdotool, moving in steps) between the island and another program
// (a small GTK program that drags files and prints what is dropped on it):
// two files dragged onto the island raise and lower "shelf-drag" and land on
// the shelf in their order; a shelf row dragged out by the page's own gesture
// arrives at the other program as its file URI and the page hears "copied";
// Esc gives "cancelled"; a row let fall back on the island changes nothing;
// drags in a row all start; and a copied shelf file is on the clipboard as a
// file manager pastes it. Open on the shelf hands a file to xdg-open (a
// logging stand-in first on PATH), but a launcher or an executable file only
// ever shows its folder.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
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
using e2e::TempDir;

struct Point {
  int x = 0;
  int y = 0;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  Point centre() const { return {x + width / 2, y + height / 2}; }
};

// The other program: its drag source and drop target, and every line it printed.
class Peer {
 public:
  Peer(const test::XServer& display, const std::vector<std::string>& files)
      : process_("/usr/bin/python3", with_script(files), display.env()) {}

  bool started() {
    source_ = read_rect("source");
    target_ = read_rect("target");
    return source_ && target_;
  }
  Rect source() const { return *source_; }
  Rect target() const { return *target_; }

  // Reads lines until `count` of them equal `line`; what was read stays in `seen()`.
  bool wait_for(const std::string& line, std::size_t count = 1, std::chrono::seconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (static_cast<std::size_t>(std::count(seen_.begin(), seen_.end(), line)) < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      std::optional<std::string> next = process_.read_stdout_line(left);
      if (!next) return false;
      seen_.push_back(*next);
    }
    return true;
  }
  const std::vector<std::string>& seen() const { return seen_; }
  std::string said() const {
    std::string all;
    for (const std::string& line : seen_) all += line + "\n";
    return all;
  }

 private:
  static std::vector<std::string> with_script(const std::vector<std::string>& files) {
    std::vector<std::string> args{PIVRA_DND_PEER};
    args.insert(args.end(), files.begin(), files.end());
    return args;
  }

  std::optional<Rect> read_rect(const std::string& name) {
    std::optional<std::string> line = process_.read_stdout_line(60s);
    if (!line) return std::nullopt;
    std::istringstream in(*line);
    std::string word;
    Rect r;
    if (!(in >> word >> r.x >> r.y >> r.width >> r.height) || word != name) return std::nullopt;
    return r;
  }

  test::ChildProcess process_;
  std::optional<Rect> source_, target_;
  std::vector<std::string> seen_;
};

// The island window and its page, pressed and dragged where a person would.
class Island {
 public:
  Island(AppProcess& app, const test::XServer& display) : app_(app), display_(display) {}

  bool find_window() {
    return test::wait_until(
        [&] {
          auto found = test::run_tool({"xdotool", "search", "--onlyvisible", "--name", "^Pivra$"}, display_.env());
          std::istringstream ids(found.out);
          std::string id;
          while (std::getline(ids, id)) {
            std::optional<Rect> shown = geometry(id);
            if (shown && shown->width >= 500) {
              id_ = id;
              window_ = *shown;
              return true;
            }
          }
          return false;
        },
        60s);
  }

  // Where the window is now: the island places itself again as its page changes size.
  void refresh() {
    if (std::optional<Rect> shown = geometry(id_)) window_ = *shown;
  }

  // The top middle of the island, where its pill is.
  Point pill() const { return {window_.x + window_.width / 2, window_.y + 14}; }

  void run(const std::string& script) { e2e::run_in_page(app_, "island", script); }

  // The text a page expression gives, once it has been reported.
  std::string ask(const std::string& expression) { return e2e::ask_page(app_, "island", expression); }

  // The screen point at the centre of the element the expression gives.
  std::optional<Point> centre_of(const std::string& element) {
    std::istringstream at(ask("(() => { const r = (" + element +
                              ").getBoundingClientRect(); return Math.round(r.x + r.width / 2) + ' ' + "
                              "Math.round(r.y + r.height / 2); })()"));
    Point p;
    if (!(at >> p.x >> p.y)) return std::nullopt;
    refresh();
    return Point{window_.x + p.x, window_.y + p.y};
  }

  // The same, once the element is inside the window and in the same place three times running.
  std::optional<Point> resting_centre_of(const std::string& element) {
    std::vector<Point> seen;
    test::wait_until(
        [&] {
          std::optional<Point> now = centre_of(element);
          if (!now || now->y < window_.y) {
            seen.clear();
            return false;
          }
          if (!seen.empty() && (seen.back().x != now->x || seen.back().y != now->y)) seen.clear();
          seen.push_back(*now);
          return seen.size() >= 3;
        },
        30s);
    if (seen.size() < 3) return std::nullopt;
    return seen.back();
  }

  // Waits until the page's expression gives `value`.
  bool shows(const std::string& expression, const std::string& value) {
    return test::wait_until([&] { return ask(expression) == value; }, 30s);
  }

 private:
  std::optional<Rect> geometry(const std::string& id) {
    auto shown = test::run_tool({"xdotool", "getwindowgeometry", "--shell", id}, display_.env());
    std::smatch m;
    if (!std::regex_search(shown.out, m, std::regex(R"(X=(-?\d+)\nY=(-?\d+)\nWIDTH=(\d+)\nHEIGHT=(\d+))"))) {
      return std::nullopt;
    }
    return Rect{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
  }

  AppProcess& app_;
  const test::XServer& display_;
  std::string id_;
  Rect window_;
};

class Pointer {
 public:
  explicit Pointer(const test::XServer& display) : display_(display) {}

  void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    auto done = test::run_tool(args, display_.env());
    std::string called;
    for (const std::string& arg : args) called += arg + " ";
    ASSERT_EQ(done.exit_code, 0) << called << done.err;
  }
  // `--sync` waits about 15 s for a pointer that is already where it is sent: such a move is skipped.
  void to(Point p) {
    if (moved_ && p.x == at_.x && p.y == at_.y) return;
    moved_ = true;
    xdotool({"mousemove", "--sync", std::to_string(p.x), std::to_string(p.y)});
    at_ = p;
  }
  // Moves in small steps, as a hand does: drags follow motion, not jumps.
  void glide(Point p, int steps = 16) {
    const Point from = at_;
    for (int i = 1; i <= steps; ++i) {
      to({from.x + (p.x - from.x) * i / steps, from.y + (p.y - from.y) * i / steps});
    }
  }
  void down() { xdotool({"mousedown", "1"}); }
  void up() { xdotool({"mouseup", "1"}); }

 private:
  const test::XServer& display_;
  Point at_;
  bool moved_ = false;
};

TEST(Shelf, FilesDragIntoTheIslandAndOutToAnotherProgram) {
  test::XServer display;
  display.apply_to_process();
  TempDir data;
  TempDir runtime;
  const std::filesystem::path files = data.path() / "files";
  write_test_file(files / "out file.txt", "kept on the shelf");
  write_test_file(files / "a.txt", "a");
  write_test_file(files / "b.txt", "b");
  const std::string out_uri = "file://" + (files / "out%20file.txt").string();
  write_test_file(data.path() / "shelf.json",
                  R"([{"id":"fout0","path":")" + (files / "out file.txt").string() + R"(","added":1}])");
  // A click expands the island and keeps it open: no hover needed. Not a first run: no tour.
  write_test_file(data.path() / "settings.json", R"({"expand_on_hover": false, "tour_done": true})");

  // Without animations the island's parts stand still where the pointer goes.
  TempFolder config;
  write_test_file(config / "gtk-3.0" / "settings.ini", "[Settings]\ngtk-enable-animations=0\n");
  std::map<std::string, std::string> env = e2e::app_env(data, runtime);
  env["XDG_CONFIG_HOME"] = config.path().string();
  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] command get_shelf from island: replied\n", 90s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("[pivra] command event:listen from island: replied\n", 30s)) << app.output();
  Island island(app, display);
  ASSERT_TRUE(island.find_window());
  island.run(
      "window.__PIVRA__.listen('shelf-drag', (v) => report('flag ' + v)).then(() => "
      "window.__PIVRA__.listen('shelf', (l) => report('shelf ' + l.map((i) => i.name).join('|')))).then(() => "
      "report('listening'))");
  ASSERT_TRUE(app.wait_for_output("command e2e listening from island", 20s)) << app.output();

  Peer peer(display, {(files / "a.txt").string(), (files / "b.txt").string()});
  ASSERT_TRUE(peer.started()) << peer.said();
  Pointer pointer(display);

  // Two files from the other program onto the island.
  pointer.to(peer.source().centre());
  pointer.down();
  pointer.glide(island.pill(), 24);
  // The island takes the pointer only once its watcher has seen it over the pill (it checks every
  // 30 ms); the drag finds the island at its next motion, as a hand's small moves give it.
  bool announced = false;
  for (int i = 0; i < 40 && !announced; ++i) {
    pointer.to({island.pill().x + (i % 2 == 0 ? 1 : 0), island.pill().y});
    announced = app.wait_for_output("command e2e flag true from island", 1s);
  }
  ASSERT_TRUE(announced) << app.output();
  pointer.to(island.pill());
  pointer.up();
  ASSERT_TRUE(app.wait_for_output("command e2e flag false from island", 20s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("command e2e shelf a.txt|b.txt|out file.txt from island", 20s)) << app.output();
  EXPECT_TRUE(peer.wait_for("source-end 2")) << peer.said();  // taken as a copy

  // The island opens on a click and shows the shelf. A drag out of it lets it close (the pointer
  // left it), so it is opened again the same way before the next one.
  const std::string expanded = "document.querySelector('.island').classList.contains('mode-expanded')";
  const std::string names = "[...document.querySelectorAll('.row-text')].map((e) => e.textContent).join('|')";
  // Moves the pointer onto the element, again until the page sees it there (the island may still
  // be finding its place).
  auto point_at = [&](const std::string& element) -> std::optional<Point> {
    for (int i = 0; i < 20; ++i) {
      std::optional<Point> at = island.resting_centre_of(element);
      if (!at) return std::nullopt;
      pointer.to(*at);
      if (island.ask("(" + element + ").matches(':hover')") == "true") return at;
    }
    return std::nullopt;
  };
  auto open_shelf = [&] {
    // With the pointer on the pill, wait until the island has settled, open or closed.
    pointer.to(island.pill());
    const std::string look = expanded + " + ' ' + document.querySelector('.tab.active')?.textContent";
    std::vector<std::string> seen;
    ASSERT_TRUE(test::wait_until([&] {
      seen.push_back(island.ask(look));
      return seen.size() >= 3 && seen[seen.size() - 1] == seen[seen.size() - 2] && seen[seen.size() - 2] == seen[seen.size() - 3];
    }, 30s)) << app.output();
    if (seen.back().rfind("false", 0) == 0) {
      pointer.xdotool({"click", "1"});
      ASSERT_TRUE(island.shows(expanded, "true")) << app.output();
    }
    if (seen.back() != "true Shelf") {
      ASSERT_TRUE(point_at("[...document.querySelectorAll('.tab')].find((t) => t.textContent === 'Shelf')"));
      pointer.xdotool({"click", "1"});
    }
    ASSERT_TRUE(island.shows(names, "a.txt|b.txt|out file.txt"))
        << island.ask(names) << " in the tab " << island.ask("document.querySelector('.tab.active')?.textContent")
        << app.output();
  };
  open_shelf();

  // The page's own gesture starts each drag: a press on the row that moves more than 4 px. The
  // page must see every press, the first one after a drag too.
  const std::string row = "[...document.querySelectorAll('.row-main')].find((e) => e.textContent.startsWith('out'))";
  std::map<std::string, std::size_t> ends;
  auto press_row_and_drag = [&] {
    if (ends["started"] > 0) open_shelf();
    std::optional<Point> start = point_at(row);
    ASSERT_TRUE(start);
    pointer.to(*start);
    pointer.down();
    pointer.glide({start->x + 12, start->y}, 4);
    ++ends["started"];
    ASSERT_TRUE(app.wait_for_count("[pivra] file drag from island: started\n", ends["started"], 20s)) << app.output();
  };
  auto ended = [&](const std::string& how) {
    ++ends[how];
    return app.wait_for_count("[pivra] file drag from island: " + how + "\n", ends[how], 20s);
  };

  // Out to the other program: it gets the file's URI and the drag ends as a copy.
  press_row_and_drag();
  pointer.glide(peer.target().centre(), 24);
  ASSERT_TRUE(peer.wait_for("over")) << peer.said();
  pointer.up();
  EXPECT_TRUE(peer.wait_for("dropped " + out_uri)) << peer.said();
  ASSERT_TRUE(ended("copied")) << app.output();
  ASSERT_TRUE(app.wait_for_count("[pivra] command shelf_drag_out from island: replied\n", 1, 20s)) << app.output();

  // Esc ends the next one.
  press_row_and_drag();
  pointer.glide({peer.target().centre().x, peer.target().y - 40}, 12);
  pointer.xdotool({"key", "Escape"});
  ASSERT_TRUE(ended("cancelled")) << app.output();
  pointer.up();

  // Let fall back on the island, the files stay as they were and nothing is announced.
  press_row_and_drag();
  const Point below{island.pill().x, peer.target().y - 40};
  pointer.glide(below, 12);
  pointer.glide(island.pill(), 12);
  pointer.up();
  ASSERT_TRUE(ended("cancelled")) << app.output();
  EXPECT_EQ(app.occurrences("command e2e flag true from island"), 1u) << app.output();
  EXPECT_EQ(app.occurrences("command e2e shelf "), 1u) << app.output();
  island.run("window.__PIVRA__.invoke('get_shelf').then((l) => report('held ' + l.map((i) => i.name).join('|')))");
  EXPECT_TRUE(app.wait_for_output("command e2e held a.txt|b.txt|out file.txt from island", 20s)) << app.output();

  // And once more out to the other program.
  press_row_and_drag();
  pointer.glide(peer.target().centre(), 24);
  ASSERT_TRUE(peer.wait_for("over", 2)) << peer.said();
  pointer.up();
  EXPECT_TRUE(peer.wait_for("dropped " + out_uri, 2)) << peer.said();
  ASSERT_TRUE(ended("copied")) << app.output();

  // A copied shelf file is on the clipboard as file managers paste it.
  island.run("window.__PIVRA__.invoke('shelf_copy', {id: 'fout0'}).then(() => report('copied to the clipboard'))");
  ASSERT_TRUE(app.wait_for_output("command e2e copied to the clipboard from island", 20s)) << app.output();
  auto pasted = test::run_tool({"xclip", "-o", "-selection", "clipboard", "-t", "x-special/gnome-copied-files"},
                               display.env());
  EXPECT_EQ(pasted.out, "copy\n" + out_uri);
  pasted = test::run_tool({"xclip", "-o", "-selection", "clipboard", "-t", "text/uri-list"}, display.env());
  EXPECT_EQ(pasted.out, out_uri + "\r\n");
}

TEST(Shelf, OpenShowsLaunchersAndProgramsInTheirFolderAndOpensTheRest) {
  test::XServer display;
  display.apply_to_process();
  TempDir data;
  TempDir runtime;
  TempDir stubs;
  const std::filesystem::path files = data.path() / "Downloads";
  write_test_file(files / "notes.txt", "notes");
  write_test_file(files / "run.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c 'touch ran'\n");
  write_test_file(files / "tool", "#!/bin/sh\ntouch ran\n");
  ::chmod((files / "tool").c_str(), 0755);
  write_test_file(data.path() / "shelf.json",
                  R"([{"id":"f1","path":")" + (files / "notes.txt").string() + R"(","added":1},)" +
                      R"({"id":"f2","path":")" + (files / "run.desktop").string() + R"(","added":2},)" +
                      R"({"id":"f3","path":")" + (files / "tool").string() + R"(","added":3}])");
  write_test_file(data.path() / "settings.json", R"({"tour_done": true})");
  const std::filesystem::path opened = stubs / "opened";
  write_test_file(stubs / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened.string() + "'\n");
  ::chmod((stubs / "xdg-open").c_str(), 0755);

  std::map<std::string, std::string> env = e2e::app_env(data, runtime);
  env["PATH"] = stubs.path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] command get_shelf from island: replied\n", 90s)) << app.output();

  // The shelf's Open, pressed through the island page for each file in turn.
  std::size_t lines = 0;
  for (const char* id : {"f2", "f3", "f1"}) {
    e2e::run_in_page(app, "island",
                     std::string("window.__PIVRA__.invoke('shelf_open', {id: '") + id + "'}).then(() => report('opened " +
                         id + "'), (e) => report('failed " + id + " ' + e))");
    ASSERT_TRUE(app.wait_for_output(std::string("command e2e opened ") + id + " from island", 30s)) << app.output();
    ++lines;
    ASSERT_TRUE(test::wait_until(
        [&] {
          const std::string log = read_test_file(opened);
          return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')) >= lines;
        },
        30s))
        << read_test_file(opened);
  }
  const std::string folder = std::filesystem::canonical(files).string();
  EXPECT_EQ(read_test_file(opened), folder + "\n" + folder + "\n" + (files / "notes.txt").string() + "\n")
      << "the folder for the launcher and the program, the file for the rest";
  EXPECT_FALSE(std::filesystem::exists(data.path() / "ran"));
}

} // namespace
} // namespace pivra

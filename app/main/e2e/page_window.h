// One window of a running pivra_app, driven as a person would: found by its
// title on the private display, its page's elements clicked with the real
// pointer (xdotool) and its page asked for texts through a page script that
// reports back through the trace ("command e2e ..."). Header-only, for the
// whole-program tests.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/main/e2e/app_process.h"
#include "core/testing/desktop_services.h"

namespace pivra::e2e {

class PageWindow {
 public:
  // `label` is the window's label (the page scripts' target), `title` a
  // regular expression of its title as xdotool searches it.
  PageWindow(AppProcess& app, const test::XServer& display, std::string label, std::string title)
      : app_(app), display_(display), label_(std::move(label)), title_(std::move(title)) {}

  // The window, once it is mapped; moved to `place` when one is given. Windows
  // of the same title are told apart by `accept`, given each window's id.
  bool find_window(std::optional<std::pair<int, int>> place = std::nullopt,
                   const std::function<bool(const std::string&)>& accept = nullptr) {
    using namespace std::chrono_literals;
    const bool found = test::wait_until(
        [&] {
          auto search = test::run_tool({"xdotool", "search", "--onlyvisible", "--name", title_}, display_.env());
          if (search.exit_code != 0) return false;
          std::size_t at = 0;
          while (at < search.out.size()) {
            const std::size_t end = search.out.find('\n', at);
            std::string id = search.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? search.out.size() : end + 1;
            if (!id.empty() && (!accept || accept(id))) {
              window_ = id;
              return true;
            }
          }
          return false;
        },
        30s);
    if (!found || !place) return found;
    return test::run_tool({"xdotool", "windowmove", "--sync", window_, std::to_string(place->first),
                           std::to_string(place->second)},
                          display_.env())
               .exit_code == 0;
  }

  const std::string& window() const { return window_; }

  // Runs a script in the page, in a block of its own; `report` is defined for it.
  void run(const std::string& script) { run_in_page(app_, label_, script); }

  // Clicks the centre of the element that the expression gives, scrolled into
  // view first unless `scroll` is false (a page whose clipped content must not
  // scroll, as the island's).
  void click(const std::string& element, bool scroll = true, const std::string& button = "1") {
    using namespace std::chrono_literals;
    const std::string id = next_report_id();
    run("const e = " + element + ";" + (scroll ? " e.scrollIntoView({block: 'center'});" : "") +
        " const r = e.getBoundingClientRect(); " +
        "report('at ' + Math.round(r.x + r.width / 2) + ' ' + Math.round(r.y + r.height / 2) + ' for " + id + "')");
    const std::string end = " for " + id + " from " + label_;
    ASSERT_TRUE(app_.wait_for_output(end, 60s)) << app_.output();
    std::smatch at;
    const std::string output = app_.output();
    ASSERT_TRUE(std::regex_search(output, at, std::regex(R"(command e2e at (\d+) (\d+))" + end)));
    auto clicked =
        test::run_tool({"xdotool", "mousemove", "--window", window_, at[1], at[2], "click", button}, display_.env());
    ASSERT_EQ(clicked.exit_code, 0) << clicked.err;
  }

  // Brings the window to the front, so that keys reach it.
  bool activate() {
    return test::run_tool({"xdotool", "windowactivate", "--sync", window_}, display_.env()).exit_code == 0;
  }

  // A key pressed on the keyboard, reaching the window that has the focus.
  bool press(const std::string& key) { return test::run_tool({"xdotool", "key", key}, display_.env()).exit_code == 0; }

  // The text a page expression gives, once it has been reported.
  std::string ask(const std::string& expression) { return ask_page(app_, label_, expression); }

 private:
  AppProcess& app_;
  const test::XServer& display_;
  std::string label_;
  std::string title_;
  std::string window_;
};

} // namespace pivra::e2e

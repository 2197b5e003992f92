/*
 * Checks the strut geometry with plain numbers, then the life of a dock window against an X server
 * with a window manager. The second test takes one window through its stages in order, each
 * building on the one before. It reads the work area through a separate connection, so it sees
 * what the window manager made of the strut.
 */
#include "app/platform/x11_appbar.h"

#include <gtest/gtest.h>

#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

TEST(Strut, CoversTheStripFromTheScreensTopEdgeOverItsColumns) {
  // Monitors are x, y, width, height, while the strips below are left, top, right, bottom.
  const ScreenRect left{0, 0, 1920, 1080};
  const ScreenRect right{1920, 0, 2560, 1440};
  using Strut = std::array<std::uint32_t, 12>;
  struct Case {
    const char* what;
    StripRect strip;
    std::vector<ScreenRect> monitors;
    std::optional<Strut> expected;
  };
  // In the third case the taller monitor starts above the strip, at y 0 against 360, but at x
  // 1920, where the strip ends. They share no column, so the strut stays.
  const std::vector<Case> cases = {
      {"one monitor", {0, 0, 1920, 58}, {left}, Strut{0, 0, 58, 0, 0, 0, 0, 0, 0, 1919, 0, 0}},
      {"right of two", {1920, 0, 4480, 58}, {left, right}, Strut{0, 0, 58, 0, 0, 0, 0, 0, 1920, 4479, 0, 0}},
      {"lower monitor beside a taller one", {0, 360, 1920, 418}, {{0, 360, 1920, 1080}, right},
       Strut{0, 0, 418, 0, 0, 0, 0, 0, 0, 1919, 0, 0}},
      {"another monitor above", {0, 1080, 1920, 1138}, {left, {0, 1080, 1920, 1080}}, std::nullopt},
      {"another monitor partly above", {0, 1080, 1920, 1138}, {{1000, 0, 1920, 1080}, {0, 1080, 1920, 1080}},
       std::nullopt},
      {"empty strip", {0, 0, 0, 58}, {left}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(strut_for(c.strip, c.monitors), c.expected) << c.what;
}

// The first desktop's work area.
std::vector<std::uint32_t> work_area(XcbConnection& x) {
  auto answer = take_property(x, ask_property(x, x.root(), x.ewmh()->_NET_WORKAREA, 16));
  // An empty list differs from the areas expected below, so a failed read makes wait_until try
  // again.
  if (!answer || !*answer) return {};
  return (*answer)->items();
}

TEST(X11Appbar, TheDockWindowsStrutShrinksTheWorkAreaUntilItIsRemoved) {
  test::XServer& display = test::shared_x_server();
  Result<std::unique_ptr<XcbConnection>> opened = XcbConnection::open();
  ASSERT_TRUE(opened) << opened.error().message;
  XcbConnection* x = opened->get();
  const std::vector<std::uint32_t> whole{0, 0, 1280, 800};
  // The whole screen must be free at the start, or the later areas would not show this window's
  // effect.
  ASSERT_EQ(work_area(*x), whole);

  X11AppbarDesktop desktop;
  std::unique_ptr<AppbarWindow> window = desktop.create_window();
  ASSERT_TRUE(window);
  const auto id = static_cast<xcb_window_t>(window->id());
  EXPECT_TRUE(desktop.window_exists(id));
  EXPECT_EQ(read_atom_list(*x, id, x->ewmh()->_NET_WM_WINDOW_TYPE),
            std::vector<xcb_atom_t>{x->ewmh()->_NET_WM_WINDOW_TYPE_DOCK});
  // An outside tool shows the properties as other clients see them; 4294967295 is 0xFFFFFFFF.
  auto wm_class = test::run_tool({"xprop", "-id", std::to_string(id), "WM_CLASS", "WM_NAME", "_NET_WM_DESKTOP"},
                                 display.env());
  EXPECT_NE(wm_class.out.find("_NET_WM_DESKTOP(CARDINAL) = 4294967295"), std::string::npos) << wm_class.out;
  EXPECT_NE(wm_class.out.find("\"pivra\", \"PivraAppBar\""), std::string::npos) << wm_class.out;
  EXPECT_NE(wm_class.out.find("\"Pivra app bar\""), std::string::npos) << wm_class.out;

  ASSERT_TRUE(window->claim());
  window->position(StripRect{0, 0, 1280, 46});
  // A strip 46 high leaves 800 - 46 = 754 rows. The window manager reacts in its own time, hence
  // the wait.
  EXPECT_TRUE(test::wait_until([&] { return work_area(*x) == std::vector<std::uint32_t>{0, 46, 1280, 754}; }))
      << "the window manager leaves the strip out of the work area";
  desktop.remove(id);
  EXPECT_TRUE(test::wait_until([&] { return work_area(*x) == whole; }));

  // The window outlives the removal, and a new position() sets both properties again.
  window->position(StripRect{0, 0, 1280, 58});
  EXPECT_TRUE(test::wait_until([&] { return work_area(*x) == std::vector<std::uint32_t>{0, 58, 1280, 742}; }));

  window->post(AppbarWindow::Message::update);
  // The post came first, so the eventfd is already readable and this single thread does not block.
  EXPECT_EQ(window->next_message(), AppbarWindow::Message::update);
  window->post(AppbarWindow::Message::update);
  window->post(AppbarWindow::Message::close);
  // Both posts are pending; one read takes the two, and close wins over update.
  EXPECT_EQ(window->next_message(), AppbarWindow::Message::close);

  window->destroy();
  EXPECT_TRUE(test::wait_until([&] { return work_area(*x) == whole; })) << "a window that goes takes its strut along";
  EXPECT_TRUE(test::wait_until([&] { return !desktop.window_exists(id); }));
  // The id no longer names a window here, and the call still has to return normally.
  desktop.remove(id);
}

} // namespace
} // namespace pivra

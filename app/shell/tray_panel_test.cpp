/*
 * Checks tray_panel_rect as plain arithmetic, then the click handler against a fake shell that
 * records window operations, positions and event deliveries. The click tests build an event with
 * click, pass it through TrayFixture::send together with the fixture's own clock, and read what
 * the fake recorded. Time is moved by hand through `now`, so the debounce is tested to the
 * millisecond without waiting.
 */
#include "app/shell/tray_panel.h"

#include <gtest/gtest.h>

#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

TEST(TrayPanelRect, StandsAtThePointerInsideTheWorkArea) {
  struct Case {
    const char* what;
    ScreenRect work_area;
    double scale;
    double x, y;
    std::int32_t expected_x, expected_y;
  };
  const ScreenRect bottom_bar{0, 0, 1920, 1040};
  // For the panel of 268 by 300, the first row gives x = 1800 - 268 = 1532, and y = 1060 - 300 =
  // 760 is pulled up to 1040 - 8 - 300 = 732. At scale 2 the margin is 16, hence 3840 - 16 - 268 =
  // 3556. Where the panel cannot fit at all, the top-left margin wins: 100 + 8 = 108.
  const std::vector<Case> cases = {
      {"taskbar at the bottom", bottom_bar, 1.0, 1800, 1060, 1532, 732},
      {"near the left edge opens to the right", bottom_bar, 1.0, 100, 1060, 100, 732},
      {"top bar: below the pointer as far as it fits", ScreenRect{0, 32, 1920, 1048}, 1.0, 1800, 10, 1532, 40},
      {"margin scales with the monitor", ScreenRect{0, 0, 3840, 2080}, 2.0, 3830, 2150, 3556, 1764},
      {"right edge keeps the margin", bottom_bar, 1.0, 1919.6, 500, 1644, 200},
      {"work area smaller than the panel", ScreenRect{100, 100, 200, 200}, 1.0, 150, 150, 108, 108},
      {"second monitor to the left", ScreenRect{-1920, 0, 1920, 1080}, 1.0, -10, 1079, -278, 772},
  };
  for (const Case& c : cases) {
    ScreenRect rect = tray_panel_rect(c.work_area, c.scale, ScreenSize{268, 300}, c.x, c.y);
    EXPECT_EQ(rect.x, c.expected_x) << c.what;
    EXPECT_EQ(rect.y, c.expected_y) << c.what;
  }
}

// The kind and button_up keep their defaults, which have to describe a completed single click: the
// tests that open the panel rely on that.
TrayIconEvent click(TrayIconEvent::Button button, double x = 1800, double y = 1060) {
  TrayIconEvent event;
  event.button = button;
  event.x = x;
  event.y = y;
  return event;
}

struct TrayFixture {
  test::FakeApp fake;
  // Well after whatever hid the panel last in this process.
  std::uint64_t now = tray_hidden_at() + 1'000'000;

  // The work area ends 40 pixels above the monitor's lower edge, so the default click at y = 1060
  // lands on the bar and not in the work area. Both pages listen for the shown event because the
  // tests expect one delivery to each.
  TrayFixture() {
    Monitor screen;
    screen.name = "a";
    screen.area = ScreenRect{0, 0, 1920, 1080};
    screen.work_area = ScreenRect{0, 0, 1920, 1040};
    fake.shell->monitor_list = std::vector<Monitor>{screen};
    fake.app->events().page_listen("island", "tray-menu-shown");
    fake.app->events().page_listen("tray-menu", "tray-menu-shown");
  }
  bool panel_visible() { return fake.shell->window_status("tray-menu").visible; }
  // Whatever the handler queued for the windowing thread runs before this returns, so a test can
  // check the result directly.
  void send(const TrayIconEvent& event) {
    on_tray_icon_event(*fake.app, event, now);
    fake.shell->run_pending();
  }
};

TEST(TrayIcon, RightClickOpensThePanelAtThePointerAndTellsEveryWindow) {
  TrayFixture t;
  t.send(click(TrayIconEvent::Button::right));
  EXPECT_TRUE(t.panel_visible());
  EXPECT_EQ(t.fake.shell->positions, (std::vector<test::FakeShell::Position>{{"tray-menu", 1532, 732}}));
  ASSERT_FALSE(t.fake.shell->ops.empty());
  // Focus has to be the last operation: the panel closes by losing focus, so it must hold the
  // focus once it is open.
  EXPECT_EQ(t.fake.shell->ops.back(), (test::FakeShell::Op{"tray-menu", WindowOp::focus}));
  EXPECT_EQ(t.fake.shell->deliveries, (std::vector<test::Delivery>{{"island", "tray-menu-shown", "null"},
                                                                   {"tray-menu", "tray-menu-shown", "null"}}));
}

TEST(TrayIcon, AClickOffAnyMonitorUsesThePrimaryAndAnUnknownSizeLeavesThePanelWhereItWas) {
  TrayFixture t;
  t.fake.shell->primary = t.fake.shell->monitor_list->front();
  t.send(click(TrayIconEvent::Button::right, 5000, 5000));
  // The click at 5000, 5000 is pulled back into the primary's work area: 1920 - 8 - 268 = 1644 and
  // 1040 - 8 - 300 = 732.
  EXPECT_EQ(t.fake.shell->positions, (std::vector<test::FakeShell::Position>{{"tray-menu", 1644, 732}}));

  TrayFixture unmoved;
  unmoved.fake.shell->windows["tray-menu"] = test::FakeWindow{};
  // With no list and no primary there is no work area to place the panel in; it must still open,
  // only without being moved.
  unmoved.fake.shell->monitor_list = std::nullopt;  // no monitor at all
  unmoved.send(click(TrayIconEvent::Button::right));
  EXPECT_TRUE(unmoved.panel_visible());
  EXPECT_TRUE(unmoved.fake.shell->positions.empty());
}

TEST(TrayIcon, RightClickWhileOpenClosesAndTheSameClickDoesNotReopen) {
  TrayFixture t;
  t.send(click(TrayIconEvent::Button::right));
  ASSERT_TRUE(t.panel_visible());

  t.now += 300;
  t.send(click(TrayIconEvent::Button::right));  // the second of two clicks 300 ms apart closes
  EXPECT_FALSE(t.panel_visible());
  EXPECT_EQ(tray_hidden_at(), t.now);

  // The clock has not moved since the close, so 0 ms have passed, which is less than
  // kTrayDebounceMs.
  t.send(click(TrayIconEvent::Button::right));  // at once: still closed
  EXPECT_FALSE(t.panel_visible());
  t.now += 250;
  t.send(click(TrayIconEvent::Button::right));
  ASSERT_TRUE(t.panel_visible());

  // A click on the icon first takes the focus from the panel, which hides
  // it; the click's own event comes right after and must not reopen it.
  t.now += 5000;
  hide_tray_menu(*t.fake.app, t.now);
  // The limit is exclusive: 249 ms after the hide a click is still ignored, at 250 ms it opens the
  // panel. The ignored click must not restart the interval, or the next one, 1 ms later, would be
  // refused too.
  t.now += 249;
  t.send(click(TrayIconEvent::Button::right));
  EXPECT_FALSE(t.panel_visible());
  t.now += 1;
  t.send(click(TrayIconEvent::Button::right));
  EXPECT_TRUE(t.panel_visible());
}

TEST(TrayIcon, LeftClickClosesThePanelAndShowsSettings) {
  TrayFixture t;
  t.send(click(TrayIconEvent::Button::right));
  t.now += 1000;
  t.send(click(TrayIconEvent::Button::left));
  EXPECT_FALSE(t.panel_visible());
  EXPECT_TRUE(t.fake.shell->window_status("settings").visible);
}

TEST(TrayIcon, OnlyButtonUpClicksOfLeftAndRightCount) {
  TrayFixture t;
  TrayIconEvent down = click(TrayIconEvent::Button::right);
  down.button_up = false;
  TrayIconEvent twice = click(TrayIconEvent::Button::right);
  twice.kind = TrayIconEvent::Kind::double_click;
  TrayIconEvent enter = click(TrayIconEvent::Button::left);
  enter.kind = TrayIconEvent::Kind::enter;
  // Each event differs from an accepted click in one respect, and the clock is far past the
  // debounce, so only that difference can be the reason it is ignored.
  for (const TrayIconEvent& event : {down, twice, enter, click(TrayIconEvent::Button::middle)}) t.send(event);
  EXPECT_TRUE(t.fake.shell->ops.empty());
  EXPECT_TRUE(t.fake.shell->deliveries.empty());
}

TEST(TrayIcon, WithoutAPanelWindowARightClickDoesNothing) {
  TrayFixture t;
  t.fake.shell->windows.erase("tray-menu");
  t.send(click(TrayIconEvent::Button::right));
  EXPECT_TRUE(t.fake.shell->deliveries.empty());
  hide_tray_menu(*t.fake.app, t.now + 5);
  // A hide that finds no panel must not record its time, since that would make a later click look
  // like part of a close that never happened.
  EXPECT_NE(tray_hidden_at(), t.now + 5);
}

} // namespace
} // namespace pivra

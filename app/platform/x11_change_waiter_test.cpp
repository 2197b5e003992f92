#include "app/platform/x11_change_waiter.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <xcb/randr.h>

#include "app/platform/x11_desktop_probe.h"
#include "app/platform/x11_test_support.h"
#include "app/shell/island_watcher_bell.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

// Runs wait_for_change on a thread of its own while `act` changes the
// desktop (again and again when `repeat`, for a change that must come after
// the wait began): true when the wait ended. A wait that does not end is
// released with the bell, so a failing case does not hang the test.
bool wakes(X11ChangeWaiter& waiter, const std::function<void()>& act, bool repeat = false) {
  while (waiter.sleep_tick()) {
  }
  std::atomic<bool> woken{false};
  std::thread waiting([&] {
    waiter.wait_for_change();
    woken = true;
  });
  act();
  const bool ended = test::wait_until(
      [&] {
        if (repeat && !woken) act();
        return woken.load();
      },
      std::chrono::seconds(20));
  if (!ended) ring_island_watcher();
  waiting.join();
  return ended;
}

// Without a window manager the test itself says which window is active.
TEST(X11ChangeWaiter, EndsAWaitForEveryChangeTheRulesReadAndForNoOther) {
  BareXDesktop bare;
  test::XServer& display = bare.display;
  XcbConnection& x = *bare.x;
  xcb_ewmh_connection_t* ewmh = x.ewmh();
  const auto set_atom = [&](xcb_window_t window, xcb_atom_t property, xcb_atom_t type, xcb_atom_t value) {
    bare.set_atoms(window, property, type, {value});
  };
  const xcb_window_t front = bare.make_window();
  const xcb_window_t behind = bare.make_window();
  const xcb_atom_t other = x.intern_atoms({"PIVRA_TEST_OTHER"}).at(0);

  std::unique_ptr<X11ChangeWaiter> waiter = X11ChangeWaiter::open();
  ASSERT_TRUE(waiter);
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const std::vector<Case> cases = {
      {"the pointer moves", [&] { test::run_tool({"xdotool", "mousemove_relative", "5", "5"}, display.env()); }},
      {"another window becomes active",
       [&] { set_atom(x.root(), ewmh->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, front); }},
      {"the active window goes full screen",
       [&] { set_atom(front, ewmh->_NET_WM_STATE, XCB_ATOM_ATOM, ewmh->_NET_WM_STATE_FULLSCREEN); }},
      {"the application rings", [] { ring_island_watcher(); }},
      {"the monitor gains a mode", [&] {
         XcbReply<xcb_randr_get_screen_resources_reply_t> resources(xcb_randr_get_screen_resources_reply(
             x.get(), xcb_randr_get_screen_resources(x.get(), x.root()), nullptr));
         ASSERT_TRUE(resources && resources->num_outputs > 0);
         const xcb_randr_output_t output = xcb_randr_get_screen_resources_outputs(resources.get())[0];
         xcb_randr_mode_info_t info{};
         info.width = 800;
         info.height = 600;
         info.dot_clock = 40'000'000;
         info.htotal = 1056;
         info.vtotal = 628;
         const std::string name = "pivra-test-800x600";
         info.name_len = static_cast<std::uint16_t>(name.size());
         XcbReply<xcb_randr_create_mode_reply_t> mode(xcb_randr_create_mode_reply(
             x.get(), xcb_randr_create_mode(x.get(), x.root(), info, name.size(), name.data()), nullptr));
         ASSERT_TRUE(mode);
         EXPECT_FALSE(request_error(x, xcb_randr_add_output_mode_checked(x.get(), output, mode->mode)));
       }},
  };
  for (const Case& c : cases) EXPECT_TRUE(wakes(*waiter, c.act)) << c.what;
  int warps = 0;
  EXPECT_TRUE(wakes(
      *waiter,
      [&] { test::run_tool({"xdotool", "mousemove", std::to_string(600 + ++warps % 2), "400"}, display.env()); },
      true))
      << "a warp, seen by asking where the pointer is";

  // Changes nobody reads are taken in order before the bell, and dropped.
  EXPECT_TRUE(wakes(*waiter, [&] {
    set_atom(x.root(), other, XCB_ATOM_ATOM, other);
    set_atom(behind, ewmh->_NET_WM_STATE, XCB_ATOM_ATOM, ewmh->_NET_WM_STATE_FULLSCREEN);
    set_atom(front, other, XCB_ATOM_ATOM, other);
    ring_island_watcher();
  }));
  EXPECT_FALSE(waiter->sleep_tick()) << "another property, or the state of a window not in front";

  // The window that was active is no longer listened to.
  EXPECT_TRUE(wakes(*waiter, [&] { set_atom(x.root(), ewmh->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, behind); }));
  EXPECT_TRUE(wakes(*waiter, [&] {
    set_atom(front, ewmh->_NET_WM_STATE, XCB_ATOM_ATOM, ewmh->_NET_WM_STATE_ABOVE);
    ring_island_watcher();
  }));
  EXPECT_FALSE(waiter->sleep_tick());
  EXPECT_TRUE(wakes(*waiter, [&] {
    set_atom(behind, ewmh->_NET_WM_STATE, XCB_ATOM_ATOM, ewmh->_NET_WM_STATE_FULLSCREEN);
  })) << "the window now in front";
}

TEST(X11ChangeWaiter, NoneWithoutADisplay) {
  std::thread([] {
    test::apply_env({{"DISPLAY", ":987654"}});
    EXPECT_FALSE(X11ChangeWaiter::open());
  }).join();
}

// The island as the watcher leaves it: click-through unless hovered.
struct HoverIsland : IslandWindowOps {
  std::atomic<bool> hovered{false};
  std::atomic<bool> clickable{false};
  bool island_exists() override { return true; }
  NativeWindowId island_window() override { return 0; }
  bool typing_mode() override { return false; }
  void set_click_through(bool through) override { clickable = !through; }
  void emit_hover(bool now) override { hovered = now; }
  void hide() override {}
  void show() override {}
  void set_no_activate() override {}
  void end_typing() override {}
  std::optional<PlacementMonitor> place(const Settings&) override { return PlacementMonitor{true, 1, 0, 0, 1280, 800}; }
  std::optional<PlacementMonitor> chosen_monitor(const Settings&) override { return place(Settings{}); }
  void update_appbar(const Settings&) override {}
};

// Tells whether the loop is inside a wait.
struct WatchedWaiter : ChangeWaiter {
  ChangeWaiter& real;
  std::atomic<int> waits{0};
  std::atomic<bool> waiting{false};
  explicit WatchedWaiter(ChangeWaiter& r) : real(r) {}
  bool sleep_tick() override { return real.sleep_tick(); }
  bool wait_for_change() override {
    ++waits;
    waiting = true;
    bool changed = real.wait_for_change();
    waiting = false;
    return changed;
  }
};

TEST(X11ChangeWaiter, AWaitingWatcherSeesThePointerComeOntoThePillAndLeave) {
  test::XServer display;
  display.apply_to_process();
  test::run_tool({"xdotool", "mousemove", "640", "600"}, display.env());
  TempFolder folder;
  HoverIsland island;
  IslandGeometry geometry;
  geometry.set_origin(WindowOrigin{1, 0, 0});
  geometry.set_pill(PillRect{true, 0, 0, 200, 40});
  std::atomic<bool> drawing{false};
  std::atomic<bool> stop{false};
  std::unique_ptr<X11ChangeWaiter> real = X11ChangeWaiter::open();
  ASSERT_TRUE(real);
  WatchedWaiter waiter(*real);
  std::thread watching([&] {
    X11DesktopProbe desktop;
    IslandWatcher watcher(island, desktop, SettingsStore(folder / "settings.json", Settings{}), geometry, drawing,
                          [] { return 0; });
    if (!watcher.start()) return;
    IslandWatchLoop loop(watcher, waiter);
    while (!stop) loop.step();
  });

  const auto waiting = [&] {
    const int before = waiter.waits;
    return test::wait_until([&] { return waiter.waits > before && waiter.waiting; }, std::chrono::seconds(60));
  };
  // Moved as a pointing device moves it (XTEST), into the top-left corner.
  ASSERT_TRUE(waiting());
  test::run_tool({"xdotool", "mousemove_relative", "--", "-5000", "-5000"}, display.env());
  EXPECT_TRUE(test::wait_until([&] { return island.hovered.load(); }));
  EXPECT_TRUE(island.clickable);
  // Warped away, as scripts move it: warped again until seen, since a warp
  // before the wait asked where the pointer was would look like no change.
  ASSERT_TRUE(waiting());
  int warps = 0;
  EXPECT_TRUE(test::wait_until([&] {
    if (++warps % 25 == 0) test::run_tool({"xdotool", "mousemove", std::to_string(640 + warps % 2), "600"}, display.env());
    return !island.hovered.load();
  }));
  EXPECT_FALSE(island.clickable);

  stop = true;
  ring_island_watcher();
  watching.join();
}

} // namespace
} // namespace pivra

/*
 * Carries island changes from the calling thread to the windowing thread in two ways. Changes
 * without a result are posted and return before the window has changed; questions and placement
 * wait for a value, and fall back to false, 0 or nothing when no answer comes back. The typing
 * check and the reserved strip run directly on the calling thread.
 */
#include "app/shell/island_window_ops.h"

#include "app/shell/appbar.h"
#include "app/shell/emit.h"
#include "app/shell/island_placement.h"
#include "app/shell/window_thread_call.h"
#include "app/web/window_defs.h"

namespace pivra {

void AppIslandWindow::post(std::function<void(App& app)> change) {
  // The closure takes its own copy of the handle instead of capturing `this`, so it can run after
  // this object is gone.
  AppHandle app = app_;
  app->shell().post([app, change = std::move(change)] { change(*app); });
}

bool AppIslandWindow::island_exists() {
  return call_on_window_thread<bool>(*app_, [app = app_] { return app->shell().window_status(ISLAND_WINDOW).exists; })
      .value_or(false);
}

NativeWindowId AppIslandWindow::island_window() {
  return call_on_window_thread<NativeWindowId>(*app_, [app = app_] { return app->shell().native_window(ISLAND_WINDOW); })
      .value_or(0);
}

bool AppIslandWindow::typing_mode() { return island_typing_mode(); }

void AppIslandWindow::set_click_through(bool through) {
  post([through](App& app) { app.shell().set_click_through(ISLAND_WINDOW, through); });
}

// Events reach the page through the windowing thread's queue too, so the
// page hears of the hover after the window has changed.
void AppIslandWindow::emit_hover(bool hovered) { emit_island_flag(*app_, kIslandHoverEvent, hovered); }

void AppIslandWindow::hide() {
  post([](App& app) { app.shell().window_op(ISLAND_WINDOW, WindowOp::hide); });
}

void AppIslandWindow::show() {
  post([](App& app) { show_island(app); });
}

void AppIslandWindow::set_no_activate() {
  post([](App& app) { app.shell().set_window_focusable(ISLAND_WINDOW, false); });
}

void AppIslandWindow::end_typing() {
  // Both steps share one closure, so the page is told only after typing has ended and no other
  // posted change can fall between them.
  post([](App& app) {
    end_island_typing(app, false);
    emit_to_window(app, ISLAND_WINDOW, kIslandTypingEndedEvent);
  });
}

std::optional<PlacementMonitor> AppIslandWindow::place(const Settings& settings) {
  // The answer is an optional inside an optional: the outer one is empty when the call gave no
  // answer, the inner one when placement had no monitor to return. Callers see nothing in both
  // cases.
  auto placed = call_on_window_thread<std::optional<PlacementMonitor>>(
      *app_, [app = app_, geometry = geometry_, settings] { return place_island(*app, settings, *geometry); });
  return placed.value_or(std::nullopt);
}

std::optional<PlacementMonitor> AppIslandWindow::chosen_monitor(const Settings& settings) {
  auto chosen = call_on_window_thread<std::optional<PlacementMonitor>>(*app_, [app = app_, settings] {
    WindowShell& shell = app->shell();
    std::optional<Monitor> monitor = choose_island_monitor(shell.monitors(ISLAND_WINDOW),
                                                           shell.primary_monitor(ISLAND_WINDOW), settings,
                                                           followed_monitor());
    return monitor ? std::optional(placement_on(*monitor)) : std::nullopt;
  });
  return chosen.value_or(std::nullopt);
}

void AppIslandWindow::update_appbar(const Settings& settings) {
  // The qualifier is needed: unqualified, the name would find this member, which takes one
  // argument, and hide the free function.
  pivra::update_appbar(*app_, settings, *geometry_);
}

} // namespace pivra

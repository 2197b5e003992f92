/*
 * Turns clicks on the tray icon into window changes: a left click leads to the settings window and
 * a right click toggles the panel. Hiding a visible panel stamps the time, and toggle_panel reads
 * that stamp to keep the panel from reopening too soon. The times come from the callers and must
 * share one clock for the comparison to mean anything.
 */
#include "app/shell/tray_panel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/shell/emit.h"
#include "app/shell/show_settings_window.h"
#include "app/web/window_defs.h"

namespace pivra {
namespace {

// One stamp for the whole process, 0 until the first hide.
std::atomic<std::uint64_t> hidden_at{0};

std::int64_t rounded(double value) {
  double r = std::round(value);
  if (!(r == r)) return 0;  // NaN
  // The bounds lie well inside the 64-bit range, so the cast is defined even for an infinite
  // value.
  return static_cast<std::int64_t>(std::clamp(r, -9.0e15, 9.0e15));
}

std::int32_t to_i32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

void toggle_panel(App& app, const TrayIconEvent& event, std::uint64_t now) {
  WindowShell& shell = app.shell();
  WindowStatus status = shell.window_status(TRAY_MENU_WINDOW);
  if (!status.exists) return;
  if (status.visible) {
    hide_tray_menu(app, now);
    return;
  }
  std::uint64_t last = hidden_at.load();
  // A `now` behind the stamp counts as no time passed; plain unsigned subtraction would wrap to a
  // huge value and let the panel open.
  if ((now > last ? now - last : 0) < kTrayDebounceMs) return;

  // Without a size or a monitor the panel is still shown, just not moved.
  if (std::optional<ScreenSize> size = shell.window_outer_size(TRAY_MENU_WINDOW)) {
    std::optional<Monitor> monitor = shell.monitor_at(to_i32(rounded(event.x)), to_i32(rounded(event.y)));
    if (!monitor) monitor = shell.primary_monitor(TRAY_MENU_WINDOW);
    if (monitor) {
      ScreenRect rect = tray_panel_rect(monitor->work_area, monitor->scale, *size, event.x, event.y);
      shell.set_window_position(TRAY_MENU_WINDOW, rect.x, rect.y);
    }
  }
  shell.window_op(TRAY_MENU_WINDOW, WindowOp::show);
  shell.window_op(TRAY_MENU_WINDOW, WindowOp::focus);
  emit_all(app, kTrayMenuShownEvent, "null");
}

} // namespace

ScreenRect tray_panel_rect(const ScreenRect& work_area, double scale, ScreenSize panel, double click_x,
                           double click_y) {
  // Widened to 64 bits so that the sums below cannot overflow for coordinates near the 32-bit
  // limits.
  const std::int64_t left = work_area.x;
  const std::int64_t top = work_area.y;
  const std::int64_t width = work_area.width;
  const std::int64_t height = work_area.height;
  const std::int64_t w = panel.width;
  const std::int64_t h = panel.height;
  const std::int64_t margin = rounded(8 * scale);
  const std::int64_t cx = rounded(click_x);
  const std::int64_t cy = rounded(click_y);

  // The panel's right edge goes to the pointer, or its left edge if it would cross the left
  // margin. With a 1920x1040 area at 0,0, scale 1, a 268x300 panel and a click at 1900,1060, x is
  // 1632 and stays, while y is 760 and is pulled up to 732.
  std::int64_t x = cx - w;
  if (x < left + margin) x = cx;
  // The upper bound is never below the lower one, which std::clamp requires; a panel too wide for
  // the area starts at the left margin.
  x = std::clamp(x, left + margin, std::max(left + width - w - margin, left + margin));
  std::int64_t y = std::clamp(cy - h, top + margin, std::max(top + height - h - margin, top + margin));
  return ScreenRect{to_i32(x), to_i32(y), panel.width, panel.height};
}

void on_tray_icon_event(App& app, const TrayIconEvent& event, std::uint64_t now) {
  // Acting on the release alone makes a press and its release count once.
  if (event.kind != TrayIconEvent::Kind::click || !event.button_up) return;
  switch (event.button) {
    case TrayIconEvent::Button::left:
      hide_tray_menu(app, now);
      show_settings_window(app);
      break;
    case TrayIconEvent::Button::right: toggle_panel(app, event, now); break;
    case TrayIconEvent::Button::middle: break;
  }
}

void hide_tray_menu(App& app, std::uint64_t now) {
  WindowStatus status = app.shell().window_status(TRAY_MENU_WINDOW);
  // The stamp is left alone when nothing was visible, so a left click with the panel closed does
  // not delay the next right click.
  if (!status.exists || !status.visible) return;
  app.shell().window_op(TRAY_MENU_WINDOW, WindowOp::hide);
  hidden_at.store(now);
}

std::uint64_t tray_hidden_at() { return hidden_at.load(); }

} // namespace pivra

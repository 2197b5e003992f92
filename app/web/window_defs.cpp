/*
 * Describes the start windows by filling a WindowDef for each and then changing the flags that
 * depart from the defaults. The island and the settings window have their own functions; the tray
 * menu and the draw window share one.
 */
#include "app/web/window_defs.h"

namespace pivra {
namespace {

// The island is a frameless, transparent, always-on-top strip that never takes focus by itself.
WindowDef island() {
  // Placed at the origin, 760 by 340, with no minimum size.
  WindowDef w{ISLAND_WINDOW, "index.html", "Pivra", 0.0, 0.0, 760, 340, std::nullopt, std::nullopt, {}};
  w.flags.resizable = false;
  w.flags.maximizable = false;
  w.flags.minimizable = false;
  w.flags.closable = false;
  w.flags.initially_focused = false;
  w.flags.focusable = false;
  w.flags.transparent = true;
  w.flags.visible_at_start = false;
  w.flags.decorations = false;
  w.flags.always_on_top = true;
  w.flags.on_all_desktops = true;
  w.flags.skip_taskbar = true;
  w.flags.shadow = false;
  return w;
}

// The one ordinary window: framed, resizable, centred, with a shadow.
WindowDef settings() {
  // No position is given, as centred is set below; the size starts at 820 by 600 with a minimum of
  // 680 by 480.
  WindowDef w{SETTINGS_WINDOW, "settings.html", "Pivra Settings", std::nullopt, std::nullopt, 820, 600, 680.0, 480.0, {}};
  w.flags.centred = true;
  w.flags.transparent = true;
  w.flags.visible_at_start = false;
  return w;
}

// Unlike the island, these windows stay closable and focusable; the shadow is the one flag the two
// callers choose differently.
WindowDef frameless_overlay(std::string_view label, std::string_view page, std::string_view title, double width,
                            double height, bool shadow) {
  WindowDef w{label, page, title, std::nullopt, std::nullopt, width, height, std::nullopt, std::nullopt, {}};
  w.flags.resizable = false;
  w.flags.maximizable = false;
  w.flags.minimizable = false;
  w.flags.transparent = true;
  w.flags.visible_at_start = false;
  w.flags.decorations = false;
  w.flags.always_on_top = true;
  w.flags.skip_taskbar = true;
  w.flags.shadow = shadow;
  return w;
}

}  // namespace

std::array<WindowDef, 4> window_defs() {
  return {island(), settings(), frameless_overlay(TRAY_MENU_WINDOW, "tray.html", "Pivra", 268, 300, true),
          frameless_overlay(DRAW_WINDOW, "draw.html", "Pivra Draw", 800, 600, false)};
}

}  // namespace pivra

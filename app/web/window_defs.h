#pragma once
// The four windows the shell creates, hidden, at start.

#include <array>
#include <optional>
#include <string_view>

namespace pivra {

// Each flag starts at the shell's default.
struct WindowFlags {
  bool created_at_start = true;
  bool file_drop_handled = true;
  bool centred = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool full_screen = false;
  bool initially_focused = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible_at_start = true;
  bool decorations = true;
  bool always_below = false;
  bool always_on_top = false;
  bool on_all_desktops = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  bool shadow = true;
};

// Positions and sizes in logical (device-independent) pixels.
struct WindowDef {
  std::string_view label;
  std::string_view page;  // key in the asset map without the leading "/"
  std::string_view title;
  std::optional<double> x;
  std::optional<double> y;
  double width = 0;
  double height = 0;
  std::optional<double> min_width;
  std::optional<double> min_height;
  WindowFlags flags;
};

inline constexpr std::string_view ISLAND_WINDOW = "island";
inline constexpr std::string_view SETTINGS_WINDOW = "settings";
inline constexpr std::string_view TRAY_MENU_WINDOW = "tray-menu";
inline constexpr std::string_view DRAW_WINDOW = "draw";

// island, settings, tray-menu, draw, in that order.
std::array<WindowDef, 4> window_defs();

}  // namespace pivra

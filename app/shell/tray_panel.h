#pragma once
// The notification-area icon and its panel: a left click opens the settings
// window; a right click opens or closes the panel (the window "tray-menu")
// next to the pointer, inside the work area of the pointer's monitor.

#include <atomic>
#include <cstdint>
#include <string_view>

#include "app/shell/app.h"
#include "app/shell/screen.h"
#include "app/shell/tray_icon_event.h"

namespace pivra {

inline constexpr std::string_view kTrayIconId = "pivra";
inline constexpr std::string_view kTrayTooltip = "Pivra";
inline constexpr std::string_view kTrayMenuShownEvent = "tray-menu-shown";
// A click that closed the panel (through its loss of focus) must not open it
// again at once.
inline constexpr std::uint64_t kTrayDebounceMs = 250;

// Where the panel of size `panel` goes for a click at (`click_x`, `click_y`):
// its bottom-right corner at the pointer, its left edge there when it would
// not fit, kept `round(8 × scale)` pixels inside the work area.
ScreenRect tray_panel_rect(const ScreenRect& work_area, double scale, ScreenSize panel, double click_x,
                           double click_y);

// `now` is the wall clock in milliseconds (now_ms in the running program).
void on_tray_icon_event(App& app, const TrayIconEvent& event, std::uint64_t now);
// Hides the panel when it is visible and notes when.
void hide_tray_menu(App& app, std::uint64_t now);

// When the panel was last hidden; 0 before the first time.
std::uint64_t tray_hidden_at();

} // namespace pivra

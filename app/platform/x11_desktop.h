#pragma once
// Desktop queries on X11: the monitors from XRandR with their work areas
// from the window manager's _NET_WORKAREA, and the active window through the
// EWMH _NET_ACTIVE_WINDOW property and message. Physical pixels throughout.

#include <cstdint>
#include <optional>
#include <vector>

#include <gdk/gdk.h>

#include "app/shell/screen.h"

namespace pivra {

struct X11Monitors {
  std::vector<Monitor> monitors;  // in XRandR's order
  std::optional<std::size_t> primary;
};

// Every monitor gets `scale` (X11 has one scale for the whole screen).
// Without XRandR the screen is one unnamed monitor. Nothing when the display
// cannot be asked.
std::optional<X11Monitors> x11_monitors(GdkDisplay* display, double scale);

// The intersection of `monitor` with the desktop's work area, or the monitor
// itself when the window manager publishes none (or they do not overlap).
ScreenRect work_area_on(const ScreenRect& monitor, const std::optional<ScreenRect>& desktop_work_area);

// 0 when no window is active or the window manager does not say.
std::uint64_t x11_active_window(GdkDisplay* display);
// Asks the window manager to activate `window`; false when the message could
// not be sent.
bool x11_activate_window(GdkDisplay* display, std::uint64_t window);

// The X window of a realised GDK window; 0 for none or another backend.
std::uint64_t x11_window_id(GdkWindow* window);

// True when the X server offers no direct rendering (neither DRI3 nor DRI2):
// GL then runs on the processor (Xvfb, VNC servers, a remote display), and
// pages drawn through it cost far more than pages painted without it. False
// for another backend.
bool x11_without_direct_rendering(GdkDisplay* display);
// The same for the X server named by DISPLAY, on a connection of its own
// (before GTK opens the display); false when it cannot be reached.
bool x11_server_without_direct_rendering();

} // namespace pivra

#pragma once
// Entering and leaving drawing mode: the overlay window laid over the whole
// monitor of the island, the window in front handed back afterwards, and
// "draw-state" told to every page. Runs on the windowing thread.

#include <cstdint>
#include <string_view>

#include "app/shell/app.h"

namespace pivra {

inline constexpr std::string_view kDrawStateEvent = "draw-state";
inline constexpr std::string_view kDrawOpenEvent = "draw-open";

// Leaves drawing mode when it is on, else enters it; gives whether it is on.
bool draw_toggle(App& app, std::uint64_t now);

// Leaves drawing mode (nothing when it is off); with `restore_focus` the
// window that was in front before comes back to the front, if the overlay
// still is.
void close_drawing(App& app, bool restore_focus);

void emit_draw_state(App& app);

// The overlay lost the keyboard focus: drawing mode ends, without handing
// the focus back, once 500 ms have passed since it was entered and unless a
// copy has hidden the overlay.
void on_overlay_focus_lost(App& app, std::uint64_t now);

} // namespace pivra

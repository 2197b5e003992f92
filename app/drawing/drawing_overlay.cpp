/*
 * Switches drawing mode on and off through the shared flags that drawing_flags() gives out. The
 * `drawing` flag decides which way a toggle goes, and a change of it rings the island watcher and
 * is emitted as "true" or "false". Entering lays the overlay over a monitor and remembers the
 * window that was in front. The toggle and the focus loss both leave through close_drawing, which
 * takes that window out of the flags again.
 */
#include "app/drawing/drawing_overlay.h"

#include "app/drawing/drawing_card.h"
#include "app/shell/drawing_mode.h"
#include "app/shell/emit.h"
#include "app/shell/island_watcher_bell.h"
#include "app/web/window_defs.h"

namespace pivra {
namespace {

constexpr std::uint64_t kFocusLossGraceMs = 500;

// The primary monitor steps in when the island's window is missing or its monitor unknown; with
// neither, the toggle gives up before changing a flag.
std::optional<Monitor> overlay_monitor(WindowShell& shell) {
  if (shell.window_status(ISLAND_WINDOW).exists) {
    if (auto monitor = shell.current_monitor(ISLAND_WINDOW)) return monitor;
  }
  return shell.primary_monitor(DRAW_WINDOW);
}

// The window to give the focus back to: none when nothing or one of ours is in front.
NativeWindowId window_to_restore(WindowShell& shell) {
  const NativeWindowId front = shell.foreground_window();
  if (front == 0 || front == shell.native_window(ISLAND_WINDOW) || front == shell.native_window(DRAW_WINDOW)) return 0;
  return front;
}

} // namespace

bool draw_toggle(App& app, std::uint64_t now) {
  DrawingFlags& flags = drawing_flags();
  WindowShell& shell = app.shell();
  if (flags.drawing.load()) {
    close_drawing(app, true);
    return false;
  }
  if (!shell.window_status(DRAW_WINDOW).exists) return false;
  if (!flags.page_ready.load()) {
    upsert_drawing_card(app, drawing_not_ready_card());
    return false;
  }
  const std::optional<Monitor> monitor = overlay_monitor(shell);
  if (!monitor) return false;
  // Read before the overlay is shown and focused: later the overlay would be in front, and
  // window_to_restore would give 0.
  flags.previous_foreground.store(window_to_restore(shell));
  shell.set_window_position(DRAW_WINDOW, monitor->area.x, monitor->area.y);
  shell.set_window_physical_size(DRAW_WINDOW, monitor->area.width, monitor->area.height);
  emit_to_window(app, DRAW_WINDOW, kDrawOpenEvent);
  // The entry time goes in before the flag, so whoever sees drawing mode on measures the grace
  // from this entry, not an earlier one.
  flags.opened_at.store(now);
  flags.drawing.store(true);
  ring_island_watcher();
  shell.window_op(DRAW_WINDOW, WindowOp::show);
  shell.window_op(DRAW_WINDOW, WindowOp::focus);
  // No capture exclusion exists here: copies hide the overlay instead.
  shell.window_op(ISLAND_WINDOW, WindowOp::raise);
  emit_draw_state(app);
  return true;
}

void close_drawing(App& app, bool restore_focus) {
  DrawingFlags& flags = drawing_flags();
  // The exchange lets one caller through per entry; a repeated close emits nothing and activates
  // nothing.
  if (!flags.drawing.exchange(false)) return;
  ring_island_watcher();
  const NativeWindowId previous = flags.previous_foreground.exchange(0);
  WindowShell& shell = app.shell();
  if (shell.window_status(DRAW_WINDOW).exists) {
    const NativeWindowId overlay = shell.native_window(DRAW_WINDOW);
    // Asked before the hide, which would change the answer. If the user has already moved to
    // another window, that one keeps the focus.
    const bool overlay_in_front = overlay != 0 && shell.foreground_window() == overlay;
    shell.window_op(DRAW_WINDOW, WindowOp::hide);
    if (restore_focus && overlay_in_front && previous != 0) shell.activate_window(previous);
  }
  emit_draw_state(app);
}

void emit_draw_state(App& app) {
  emit_all(app, kDrawStateEvent, drawing_flags().drawing.load() ? "true" : "false");
}

void on_overlay_focus_lost(App& app, std::uint64_t now) {
  DrawingFlags& flags = drawing_flags();
  if (!flags.drawing.load() || flags.capturing.load()) return;
  const std::uint64_t opened = flags.opened_at.load();
  // Times are unsigned, so a clock behind `opened` would wrap to a huge span; it counts as 0
  // instead. Entered at 10000, a loss at 9000 gives 0 and one at 10300 gives 300, both ignored;
  // 10600 gives 600 and closes.
  const std::uint64_t since = now > opened ? now - opened : 0;
  if (since < kFocusLossGraceMs) return;
  close_drawing(app, false);
}

} // namespace pivra

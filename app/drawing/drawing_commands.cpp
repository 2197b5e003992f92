/*
 * Connects the drawing page and its window to drawing mode. The page's commands read or change the
 * shared flags, or call the overlay and copy functions; the window hooks lead to the same close
 * function as draw_close. Answers are JSON text or null, and a failed copy returns its message to
 * the page.
 */
#include "app/drawing/drawing_commands.h"

#include <thread>

#include "app/drawing/drawing_copy.h"
#include "app/drawing/drawing_overlay.h"
#include "app/drawing/x11_screen_capture.h"
#include "app/shell/command_call.h"
#include "app/shell/drawing_mode.h"
#include "app/web/window_defs.h"
#include "core/base/clock.h"

namespace pivra {
namespace {

CommandResult ready_command(CommandCall&) {
  drawing_flags().page_ready.store(true);
  return reply_null();
}

CommandResult state_command(CommandCall&) { return reply_json_text(drawing_flags().drawing.load() ? "true" : "false"); }

CommandResult close_command(CommandCall& call) {
  close_drawing(call.app(), true);
  return reply_null();
}

CommandResult toggle_command(CommandCall& call) {
  // Answers with what the toggle returned, so the page need not ask for the state afterwards.
  return reply_json_text(draw_toggle(call.app(), now_ms()) ? "true" : "false");
}

// Asynchronous: it waits for the windowing thread and reads the screen.
CommandResult copy_command(CommandCall& call) {
  const std::string png = call.text("png");
  // A missing or unusable argument is recorded in the call, so this check must come before png is
  // used.
  if (call.failed()) return call.refusal();
  X11ScreenCapture screen;
  // The wait is passed in as a function, so copy_drawing does not depend on a real sleep.
  Status copied = copy_drawing(call.app(), png, {screen, [](std::chrono::milliseconds wait) {
                                                   std::this_thread::sleep_for(wait);
                                                 }});
  if (!copied) return command_failed(copied.error().message);
  return reply_null();
}

} // namespace

void register_drawing_commands(CommandTable& table) {
  table.add("draw_ready", CommandKind::sync, ready_command);
  table.add("draw_state", CommandKind::sync, state_command);
  table.add("draw_close", CommandKind::sync, close_command);
  table.add("draw_toggle", CommandKind::sync, toggle_command);
  table.add("draw_copy", CommandKind::async, copy_command);
}

void register_drawing_window_hooks(WindowEventHooks& hooks) {
  hooks.close_requested.push_back({std::string(DRAW_WINDOW), [](App& app) { close_drawing(app, true); }});
  hooks.focus_lost.push_back({std::string(DRAW_WINDOW), [](App& app) { on_overlay_focus_lost(app, now_ms()); }});
  // Passes false, unlike the close request above, so the focus is not given back while the loop
  // ends.
  hooks.exiting.push_back([](App& app) { close_drawing(app, false); });
}

} // namespace pivra

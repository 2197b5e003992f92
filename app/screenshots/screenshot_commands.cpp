/*
 * Registers the command that starts a screenshot and replies without waiting for the snip.
 */
#include "app/screenshots/screenshot_commands.h"

#include "app/screenshots/screenshots.h"

namespace pivra {
namespace {

CommandResult take_screenshot_command(CommandCall& call) {
  auto screenshots = call.state<Screenshots>();
  // A failed state lookup is refused before the pointer is used.
  if (call.failed()) return call.refusal();
  take_screenshot(screenshots);
  return reply_null();
}

} // namespace

void register_screenshot_commands(CommandTable& table) {
  table.add("take_screenshot", CommandKind::sync, take_screenshot_command);
}

} // namespace pivra

/*
 * Builds the drawing overlay's status cards and writes them to the activity store. They share one
 * id, so a later card takes the place of the earlier one.
 */
#include "app/drawing/drawing_card.h"

#include <cstdio>

#include <fmt/format.h>

#include "app/shell/shell_records.h"
#include "core/activity/status_card.h"

namespace pivra {
namespace {

ActivityInput drawing_card(ActivityState state, std::string title, std::string subtitle) {
  return status_card(kDrawingCardId, "builtin:image", std::move(title), std::move(subtitle), state, 4);
}

} // namespace

ActivityInput drawing_card_text(bool on_shelf) {
  return drawing_card(ActivityState::success, "Drawing copied",
                      on_shelf ? "Screenshot with your drawing \xC2\xB7 also on the shelf"
                               : "Screenshot with your drawing, ready to paste");
}

ActivityInput drawing_not_ready_card() {
  return drawing_card(ActivityState::warning, "Drawing isn't ready yet", "Try again in a moment");
}

void upsert_drawing_card(App& app, const ActivityInput& card) {
  auto state = app.states().get<ShellRecords>();
  // Returns silently while the records are missing; a card is not worth failing a copy for.
  if (!state) return;
  auto written = state->activities->upsert(card, false);
  if (written) return;
  // The finished line is passed as an argument to "{}", so braces in the error text print as they
  // stand.
  fmt::print(stderr, "{}\n", fmt::format(fmt::runtime(kDrawingCardRejected), written.error().text()));
  std::fflush(stderr);
}

} // namespace pivra

#pragma once
// The drawing overlay's one card: a short status line after a copy, or the
// warning that the overlay page has not loaded yet.

#include <string_view>

#include "app/shell/app.h"
#include "core/activity/activity.h"

namespace pivra {

inline constexpr std::string_view kDrawingCardId = "pivra.draw";
inline constexpr std::string_view kDrawingCardRejected = "[pivra] drawing activity rejected: {}";

// "Drawing copied", saying whether the picture also went onto the shelf.
ActivityInput drawing_card_text(bool on_shelf);
ActivityInput drawing_not_ready_card();

// Written as a built-in producer; dropped while the application state is
// not there yet, one line on standard error when the store refuses it.
void upsert_drawing_card(App& app, const ActivityInput& card);

} // namespace pivra

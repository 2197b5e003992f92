#pragma once
// Calendar entries that block time for concentrated work ("Focus time",
// "Deep work", "Do not disturb") rather than meetings. With calendar focus
// on, the meetings provider shows no card for them and, once such a block has
// begun, asks the focus coach for a session lasting until the block ends.

#include "app/focus/focus_coach.h"
#include "core/calendar/occurrences.h"

namespace pivra {

inline constexpr std::string_view kCalendarFocusFailed = "[pivra] could not start focus from the calendar: {}";

// True for a focus block: the title (spaces squeezed, lower case) begins with
// "focus", "deep work" or "do not disturb" as whole words, not followed by a
// meeting word ("group", "review", "sync", "session with", ...). An entry
// with a meeting link is always a meeting.
bool classify_event_title(const Occurrence& occurrence);

// The focus hook: starts a focus session for a block that began less than
// ten minutes ago, once per block, unless a focus session runs or one was
// recorded since the block began. Takes the coach's locks one at a time.
void start_focus_from_calendar(FocusCoach& coach, const Occurrence& occurrence);

} // namespace pivra

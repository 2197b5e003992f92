#pragma once
// What is kept of one calendar feed that could be read: its events and the
// zones their times refer to.

#include <vector>

#include "core/calendar/calendar_event.h"
#include "core/calendar/content_lines.h"

namespace pivra {

struct CalendarFeed {
  std::vector<CalendarEvent> events; // document order
  std::vector<CalendarZone> zones;   // document order, then the database zones events name; zoned times index it
};

// Reads every VTIMEZONE, then every VEVENT of a component tree.
CalendarFeed read_calendar_feed(const CalendarComponent& root);

} // namespace pivra

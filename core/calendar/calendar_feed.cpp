/*
 * Turns a component tree into zones and events, zones first because events look up their times in
 * feed.zones and may add to it.
 */
#include "core/calendar/calendar_feed.h"

namespace pivra {

CalendarFeed read_calendar_feed(const CalendarComponent& root) {
  CalendarFeed feed;
  walk_components(root, "VTIMEZONE", [&feed](const CalendarComponent& zone) { read_zone(zone, feed.zones); });
  walk_components(root, "VEVENT",
                  [&feed](const CalendarComponent& event) { read_event(event, feed.zones, feed.events); });
  return feed;
}

} // namespace pivra

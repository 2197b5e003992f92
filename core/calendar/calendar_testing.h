#pragma once
// Shared by the calendar reader's tests: a Berlin VTIMEZONE as exporters
// write it, and a feed read from the text between the calendar's BEGIN and END.

#include <string>
#include <string_view>
#include <variant>

#include "core/calendar/calendar_feed.h"

namespace pivra {

inline const std::string kBerlinVtimezone =
    "BEGIN:VTIMEZONE\nTZID:Europe/Berlin\n"
    "BEGIN:STANDARD\nDTSTART:19701025T030000\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\n"
    "TZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nEND:STANDARD\n"
    "BEGIN:DAYLIGHT\nDTSTART:19700329T020000\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\n"
    "TZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nEND:DAYLIGHT\nEND:VTIMEZONE\n";

inline CalendarFeed feed_of(std::string_view body) {
  auto read = read_calendar_text("BEGIN:VCALENDAR\n" + std::string(body) + "END:VCALENDAR\n");
  return read_calendar_feed(std::get<CalendarComponent>(read));
}

} // namespace pivra

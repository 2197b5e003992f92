#pragma once
// Shared by the calendar reader's tests: a Berlin VTIMEZONE as exporters
// write it, a feed read from the text between the calendar's BEGIN and END,
// local times, zones by name and instants written in UTC.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "core/calendar/calendar_feed.h"
#include "core/calendar/calendar_values.h"
#include "core/calendar/local_zone.h"

#include <fmt/format.h>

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

// A local time of day on a date, in seconds after midnight.
inline LocalDateTime local_at(int y, int m, int d, int seconds = 0) {
  return LocalDateTime{CivilDate{y, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)}, seconds, 0};
}

// A local time on a date, by the clock.
inline LocalDateTime clock_at(int y, int m, int d, int h, int min = 0) {
  return local_at(y, m, d, h * 3600 + min * 60);
}

inline std::shared_ptr<const LocalZone> zone_named(std::string_view name) {
  auto zone = named_local_zone(name);
  EXPECT_TRUE(zone) << name;
  return zone;
}

// An instant as "YYYY-MM-DDTHH:MMZ".
inline std::string utc_minutes(std::int64_t instant) {
  auto value = utc_date_time_of_ms(instant);
  if (!value) return "?";
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}Z", value->date.year, value->date.month, value->date.day,
                     value->seconds / 3600, value->seconds / 60 % 60);
}

} // namespace pivra

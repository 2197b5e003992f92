#pragma once
// VTIMEZONE and VEVENT components to the records the occurrence listing works
// on. Nothing fails loudly: what cannot be read is skipped or treated as absent.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/calendar/civil_date.h"
#include "core/calendar/content_lines.h"
#include "core/calendar/local_zone.h"
#include "core/calendar/meeting_link.h"
#include "core/calendar/recurrence_rule.h"
#include "core/calendar/zone_observance.h"

namespace pivra {

enum class TimeKind : std::uint8_t { utc, floating, zoned };

// One DATE or DATE-TIME value. A zoned value indexes the zone list of the feed
// it was read from and means nothing without it.
// Kept small and in this order: a feed may hold a million of them (a
// line of recurrence dates or exceptions).
struct EventTime {
  LocalDateTime local;     // all-day values sit at midnight
  std::uint32_t zone = 0;  // only for TimeKind::zoned
  TimeKind kind = TimeKind::floating;
  bool all_day = false;
  bool operator==(const EventTime&) const = default;
};

struct NoEnd {
  bool operator==(const NoEnd&) const = default;
};
// A DURATION: days and weeks are nominal (added on the local calendar, so a
// day across a daylight-saving change may last 23 or 25 hours), the clock part
// is exact time.
struct EventDuration {
  std::int64_t seconds = 0; // the whole length with a day as 86400 s; never negative in an event
  std::int64_t days = 0;    // the days and weeks it holds (a week is 7)
  bool operator==(const EventDuration&) const = default;
};
// DTEND wins over DURATION; the two are never combined.
using EventEnd = std::variant<NoEnd, EventTime, EventDuration>;

// A zone the feed defines with a VTIMEZONE, or one it only names by a TZID
// that the system's time-zone database knows.
struct CalendarZone {
  std::string tzid; // never empty
  std::vector<ZoneObservance> observances; // from the VTIMEZONE; empty for a database zone
  std::shared_ptr<const LocalZone> database = nullptr; // set only for a database zone
};

// One RDATE item; a PERIOD item also gives that instance's own end.
struct RecurrenceDate {
  EventTime start;
  EventEnd end; // NoEnd: the instance lasts as long as the event
  bool operator==(const RecurrenceDate&) const = default;
};

struct CalendarEvent {
  EventTime start;
  EventEnd end;
  std::string summary; // never empty
  std::string uid;     // never empty
  std::optional<std::string> location;
  std::optional<MeetingLink> link;
  bool cancelled = false;
  std::optional<RecurrenceRule> rrule;
  std::vector<EventTime> exdates;
  std::vector<RecurrenceDate> rdates;
  std::optional<EventTime> recurrence_id;
};

inline constexpr std::string_view kUntitledEvent = "Untitled event";
// A summary or location is kept to its first 4 KiB (cut on a character):
// cards show far less, and every meeting of the event holds a copy.
inline constexpr std::size_t kMaxEventTextBytes = 4096;

// What a DATE-TIME without "Z" and without TZID gets.
struct DefaultTimeKind {
  TimeKind kind = TimeKind::floating;
  std::size_t zone = 0;
};

void read_zone(const CalendarComponent& vtimezone, std::vector<CalendarZone>& zones);
// Zones the event names by TZID without the feed defining them are looked up
// in the system's time-zone database and appended to `zones`.
void read_event(const CalendarComponent& vevent, std::vector<CalendarZone>& zones,
                std::vector<CalendarEvent>& events);

std::optional<EventTime> parse_date_value(std::string_view value, const std::vector<CalendarParam>& params,
                                          const std::vector<CalendarZone>& zones, DefaultTimeKind fallback);
// Every item of one EXDATE or RDATE property; unreadable items are dropped.
std::vector<EventTime> date_list(const CalendarProperty& property, const std::vector<CalendarZone>& zones,
                                 DefaultTimeKind fallback);
std::vector<EventTime> read_date_lists(const std::vector<CalendarProperty>& properties, std::string_view name,
                                       const std::vector<CalendarZone>& zones, DefaultTimeKind fallback);
// Every item of every RDATE property, with the end of PERIOD items.
std::vector<RecurrenceDate> read_recurrence_dates(const std::vector<CalendarProperty>& properties,
                                                  const std::vector<CalendarZone>& zones, DefaultTimeKind fallback);
// The unescaped, trimmed value of the first property of that name, unless
// empty; at most kMaxEventTextBytes of it.
std::optional<std::string> text_property(const std::vector<CalendarProperty>& properties, std::string_view name);
// An iCalendar DURATION (weeks, days, hours, minutes, seconds only); a
// negative one has both parts negative.
std::optional<EventDuration> parse_event_duration(std::string_view value);

} // namespace pivra

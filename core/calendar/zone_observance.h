#pragma once
// One STANDARD or DAYLIGHT part of a VTIMEZONE: from when (dtstart, its rule
// and its extra dates, all wall-clock times of the zone) which offset applies.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/calendar/civil_date.h"
#include "core/calendar/content_lines.h"
#include "core/calendar/recurrence_rule.h"

namespace pivra {

struct ZoneObservance {
  std::vector<LocalDateTime> rdates;
  std::optional<RecurrenceRule> rrule;
  LocalDateTime dtstart{CivilDate{1601, 1, 1}, 0, 0};
  std::int64_t offset_from = 0; // seconds east of UTC
  std::int64_t offset_to = 0;
};

// None without a readable TZOFFSETTO.
std::optional<ZoneObservance> read_observance(const std::vector<CalendarProperty>& properties);

} // namespace pivra

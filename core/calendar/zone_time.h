#pragma once
// Converting calendar times to UTC instants: feed zones through their
// observances, floating times through the machine's local zone.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/calendar/calendar_event.h"
#include "core/calendar/local_zone.h"

namespace pivra {

// The latest onset of the observance at or before `local`, or none.
std::optional<LocalDateTime> latest_onset(const ZoneObservance& observance, const LocalDateTime& local);
// The zone's offset at a wall-clock time: a time skipped by a spring-forward
// change takes the offset before it, a doubled one the first (daylight)
// offset; before the zone's history, the offset_from of the earliest-starting
// observance. A database zone answers through `local_offset`.
std::int64_t zone_offset_at(const CalendarZone& zone, const LocalDateTime& local);
// Unix milliseconds of a calendar time; never fails.
std::int64_t local_to_utc(const std::vector<CalendarZone>& zones, const EventTime& time, const LocalZone& local_zone);

} // namespace pivra

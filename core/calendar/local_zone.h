#pragma once
// The machine's local time-zone rules, behind a seam so that tests can name a
// zone instead of changing the process environment. Floating calendar times
// are read in this zone.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "core/calendar/civil_date.h"

namespace pivra {

// How one wall-clock time maps onto the zone's history.
struct LocalTimeLookup {
  enum class Kind : std::uint8_t { unique, ambiguous, nonexistent };
  Kind kind = Kind::unique;
  // unique: the offset; ambiguous: the earlier instant's; nonexistent: the
  // offset in force just before the gap.
  std::int64_t first_offset = 0;
  std::int64_t second_offset = 0; // ambiguous: the later instant's; nonexistent: the one after the gap
};

class LocalZone {
 public:
  virtual ~LocalZone() = default;
  // `local_seconds` is the wall-clock time read as if it were UTC.
  virtual LocalTimeLookup lookup(std::int64_t local_seconds) const = 0;
  // The offset in force at an instant (seconds since the Unix epoch).
  virtual std::int64_t offset_at(std::int64_t utc_seconds) const = 0;
};

// The zone the machine is set to now (UTC when it cannot be found).
std::shared_ptr<const LocalZone> current_local_zone();
// A zone of the system's time-zone database by its exact name, or null when unknown.
std::shared_ptr<const LocalZone> named_local_zone(std::string_view name);
// The name of the database zone a calendar TZID names, or none. Calendar
// programs often write the zone name after a leading "/" or a path of their
// own ("/mozilla.org/20070129_1/Europe/Berlin"), so the longest known zone
// name that ends the text after a "/" counts. The text lives as long as the
// process.
std::optional<std::string_view> tzid_zone_name(std::string_view tzid);

// The offset at a wall-clock time: a doubled time takes the earlier instant's
// (larger) offset, a skipped one the offset in force before the gap, so 02:30
// on a spring-forward night reads as 03:30 summer time.
std::int64_t local_offset(const LocalDateTime& time, const LocalZone& zone);

// The wall-clock date-time of a Unix millisecond instant in the zone, or none
// outside the supported years.
std::optional<LocalDateTime> local_date_time_of_ms(std::int64_t ms, const LocalZone& zone);

} // namespace pivra

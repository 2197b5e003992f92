#pragma once
// The machine's local time-zone rules, behind a seam so that tests can name a
// zone instead of changing the process environment. Floating calendar times
// are read in this zone.

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/calendar/civil_date.h"

namespace pivra {

// How one wall-clock time maps onto the zone's history.
struct LocalTimeLookup {
  enum class Kind : std::uint8_t { unique, ambiguous, nonexistent };
  Kind kind = Kind::unique;
  std::int64_t first_offset = 0;  // unique: the offset; ambiguous: the earlier instant's
  std::int64_t second_offset = 0; // ambiguous: the later instant's
};

class LocalZone {
 public:
  virtual ~LocalZone() = default;
  // `local_seconds` is the wall-clock time read as if it were UTC.
  virtual LocalTimeLookup lookup(std::int64_t local_seconds) const = 0;
};

// The zone the machine is set to now (UTC when it cannot be found).
std::shared_ptr<const LocalZone> current_local_zone();
// A zone of the system's time-zone database by name, or null when unknown.
std::shared_ptr<const LocalZone> named_local_zone(std::string_view name);

// The offset at a wall-clock time: a doubled time takes the earlier instant's
// (larger) offset; a missing one the offset two hours later, else 0.
std::int64_t local_offset(const LocalDateTime& time, const LocalZone& zone);

} // namespace pivra

/*
 * Answers time-zone questions from the date library's database behind the LocalZone interface. A
 * caller gets a zone for the machine or by name, then passes it to local_offset to go from wall
 * clock to offset, or to local_date_time_of_ms to go from instant to wall clock. Both clamp the
 * time before it reaches the zone. Library exceptions are caught where they arise and become a
 * null, UTC or a zero offset.
 */
#include "core/calendar/local_zone.h"

#include <date/tz.h>

#include <algorithm>
#include <string>

namespace pivra {

namespace {

class TzLocalZone final : public LocalZone {
 public:
  explicit TzLocalZone(const date::time_zone* zone) : zone_(zone) {}

  LocalTimeLookup lookup(std::int64_t local_seconds) const override {
    try {
      // The local_seconds type makes the library treat the number as wall-clock time and report
      // gaps and overlaps; sys_seconds, used in offset_at, stands for an instant and has just one
      // offset.
      const date::local_info info = zone_->get_info(date::local_seconds(std::chrono::seconds(local_seconds)));
      LocalTimeLookup result;
      result.first_offset = info.first.offset.count();
      result.second_offset = info.second.offset.count();
      switch (info.result) {
        case date::local_info::unique: result.kind = LocalTimeLookup::Kind::unique; break;
        case date::local_info::ambiguous: result.kind = LocalTimeLookup::Kind::ambiguous; break;
        default: result.kind = LocalTimeLookup::Kind::nonexistent; break;
      }
      return result;
    } catch (const std::exception&) {
      // local_offset takes first_offset for this kind, so a failed lookup reads the time as UTC.
      return LocalTimeLookup{LocalTimeLookup::Kind::nonexistent, 0, 0};
    }
  }

  std::int64_t offset_at(std::int64_t utc_seconds) const override {
    try {
      return zone_->get_info(date::sys_seconds(std::chrono::seconds(utc_seconds))).offset.count();
    } catch (const std::exception&) {
      return 0;
    }
  }

 private:
  // Not owned: points into the library's database. Must not be null, which is why named_local_zone
  // returns early for an unknown name.
  const date::time_zone* zone_;
};

class UtcLocalZone final : public LocalZone {
 public:
  // The default result is a unique time with offset 0.
  LocalTimeLookup lookup(std::int64_t) const override { return {}; }
  std::int64_t offset_at(std::int64_t) const override { return 0; }
};

// Zone rules are constant before year 1 and after year 9999; keeping lookups
// inside that span keeps the date library's 16-bit years from overflowing.
constexpr std::int64_t kEarliestLookup = -62135596800; // 0001-01-01T00:00:00
constexpr std::int64_t kLatestLookup = 253402300799;   // 9999-12-31T23:59:59

// Looked up without exceptions: a feed may name an unknown zone on every event.
const date::time_zone* find_database_zone(std::string_view name) {
  try {
    const auto& zones = date::get_tzdb().zones;
    // The binary search relies on the library keeping its zones sorted by name.
    const auto found = std::lower_bound(zones.begin(), zones.end(), name,
                                        [](const date::time_zone& zone, std::string_view key) {
                                          return std::string_view(zone.name()) < key;
                                        });
    // lower_bound gives the first name not less than the key, which for an unknown key is some
    // other zone or the end.
    if (found != zones.end() && found->name() == name) return &*found;
  } catch (const std::exception&) {
  }
  return nullptr;
}

} // namespace

std::shared_ptr<const LocalZone> current_local_zone() {
  try {
    return std::make_shared<TzLocalZone>(date::current_zone());
  } catch (const std::exception&) {
    return std::make_shared<UtcLocalZone>();
  }
}

std::shared_ptr<const LocalZone> named_local_zone(std::string_view name) {
  const date::time_zone* zone = find_database_zone(name);
  if (!zone) return nullptr;
  return std::make_shared<TzLocalZone>(zone);
}

// Drops one leading path segment at a time, so longer endings are tried first. The returned view
// refers to the database's own name, not to `tzid`.
std::optional<std::string_view> tzid_zone_name(std::string_view tzid) {
  std::string_view rest = tzid;
  while (!rest.empty()) {
    if (rest.front() != '/') {
      if (const date::time_zone* zone = find_database_zone(rest)) return std::string_view(zone->name());
    }
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return std::nullopt;
}

// A skipped wall-clock time is read with the offset in force before the gap.
std::int64_t local_offset(const LocalDateTime& time, const LocalZone& zone) {
  const LocalTimeLookup found = zone.lookup(std::clamp(epoch_seconds(time), kEarliestLookup, kLatestLookup));
  // The instant is local time minus offset, so the larger offset is the earlier one: 02:30 in
  // Berlin on 27 October 2024 gives 00:30Z with 7200 and 01:30Z with 3600.
  if (found.kind == LocalTimeLookup::Kind::ambiguous) return std::max(found.first_offset, found.second_offset);
  return found.first_offset;
}

std::optional<LocalDateTime> local_date_time_of_ms(std::int64_t ms, const LocalZone& zone) {
  // Only the offset query is clamped; `ms` goes on unchanged, so an instant out of range is not
  // turned into a valid date.
  const std::int64_t utc_seconds = std::clamp<std::int64_t>(ms / 1000, kEarliestLookup, kLatestLookup);
  return utc_date_time_of_ms(ms + zone.offset_at(utc_seconds) * 1000);
}

} // namespace pivra

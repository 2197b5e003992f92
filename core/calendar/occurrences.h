#pragma once
// The concrete meetings of stored feeds near the present: recurrence rules
// expanded period by period, overrides and exclusions applied, every instance
// converted to UTC and tested against the window.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar/calendar_event.h"
#include "core/calendar/calendar_feed.h"
#include "core/calendar/local_zone.h"

namespace pivra {

struct Occurrence {
  std::string key; // "{uid}#{key instant ms}"
  std::string title;
  std::optional<std::string> location;
  std::optional<MeetingLink> link;
  std::int64_t start = 0; // Unix ms
  std::int64_t end = 0;   // Unix ms, never before start
  bool all_day = false;
  bool operator==(const Occurrence&) const = default;
};

inline constexpr std::int64_t kLatestInstantMs = 253402300799000; // 9999-12-31T23:59:59Z
inline constexpr std::int64_t kLookAheadMs = 129600000;           // 36 hours
inline constexpr std::int64_t kExpansionMarginMs = 172800000;     // 48 hours

// Start inclusive, end exclusive, in Unix ms.
struct ListingWindow {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// Wall-clock bounds (read as UTC, both inclusive) within which instances are
// generated; wide enough for any zone offset.
struct ExpansionRange {
  LocalDateTime first;
  LocalDateTime last;
  bool contains(const LocalDateTime& value) const { return first <= value && value <= last; }
};

ListingWindow listing_window(std::uint64_t window_start, std::uint64_t now);
// None when either end is not a representable date.
std::optional<ExpansionRange> expansion_range(const ListingWindow& window);

// Timed occurrences of every feed, feed after feed, each feed's list sorted by
// start, title, key; all-day occurrences are left out.
std::vector<Occurrence> calendar_occurrences(const std::vector<CalendarFeed>& feeds, std::uint64_t window_start,
                                             std::uint64_t now, const LocalZone& local_zone);
std::vector<Occurrence> feed_occurrences(const CalendarFeed& feed, const ListingWindow& window,
                                         const std::optional<ExpansionRange>& range, const LocalZone& local_zone);
// Instance starts of a series inside the range: the start first, then the
// rule's dates period by period.
std::vector<EventTime> expand_recurrence(const CalendarEvent& event, const std::vector<CalendarZone>& zones,
                                         const ExpansionRange& range, const LocalZone& local_zone);
Occurrence make_occurrence(const std::vector<CalendarZone>& zones, const CalendarEvent& event,
                           const EventTime& instance_start, std::int64_t instance_ms, std::int64_t key_ms,
                           const LocalZone& local_zone);

} // namespace pivra

/*
 * Turns a calendar time into Unix milliseconds by finding the offset that applies to it.
 * local_to_utc chooses the source by the kind of time; for a feed zone, zone_offset_at asks
 * latest_onset for each observance's last start and takes the latest. Onsets and the time asked
 * about are compared as wall-clock times, and only a UTC end date needs a shift.
 */
#include "core/calendar/zone_time.h"

#include "core/calendar/rule_dates.h"

namespace pivra {

namespace {

bool until_admits(const RuleUntil& until, const LocalDateTime& onset, std::int64_t offset_from) {
  switch (until.kind) {
    case UntilKind::date: return onset.date <= until.value.date;
    case UntilKind::floating: return onset <= until.value;
    case UntilKind::utc: {
      // The offset before the change turns the onset into UTC: 02:00 with offset_from 3600 is
      // 01:00 UTC.
      const std::int64_t onset_utc = epoch_seconds(onset) - offset_from;
      const std::int64_t until_utc = epoch_seconds(until.value);
      return onset_utc < until_utc || (onset_utc == until_utc && onset.nanos <= until.value.nanos);
    }
  }
  return true;
}

} // namespace

std::optional<LocalDateTime> latest_onset(const ZoneObservance& observance, const LocalDateTime& local) {
  std::optional<LocalDateTime> best;
  auto consider = [&best](const LocalDateTime& candidate) {
    if (!best || candidate > *best) best = candidate;
  };
  // The start counts as an onset even when the rule would not select that date.
  if (observance.dtstart <= local) consider(observance.dtstart);
  for (const LocalDateTime& rdate : observance.rdates) {
    if (rdate <= local) consider(rdate);
  }
  if (!observance.rrule) return best;
  const RecurrenceRule& rule = *observance.rrule;
  std::int64_t last_year = local.date.year;
  // Starting at the end year keeps the search window on years that can have onsets: with an end in
  // 2006, a time in 2024 searches from 2006 back.
  if (rule.until && rule.until->value.date.year < last_year) last_year = rule.until->value.date.year;
  // Earlier years are needed because this year's onset may still lie ahead: in January, a March
  // rule finds its onset in the previous year.
  for (std::int64_t year = last_year; year > last_year - 3 && year >= observance.dtstart.date.year; --year) {
    for (const CivilDate& date : year_rule_dates(rule, year, observance.dtstart.date)) {
      if (date < observance.dtstart.date) continue;
      const LocalDateTime onset{date, observance.dtstart.seconds, observance.dtstart.nanos};
      // Skips instead of stopping, since year_rule_dates may return dates out of order.
      if (onset > local) continue;
      if (rule.until && !until_admits(*rule.until, onset, observance.offset_from)) continue;
      consider(onset);
    }
  }
  return best;
}

std::int64_t zone_offset_at(const CalendarZone& zone, const LocalDateTime& local) {
  if (zone.database) return local_offset(local, *zone.database);
  const ZoneObservance* winner = nullptr;
  std::optional<LocalDateTime> winning_onset;
  for (const ZoneObservance& observance : zone.observances) {
    auto onset = latest_onset(observance, local);
    // The strict comparison lets the observance listed first win a tie.
    if (onset && (!winning_onset || *onset > *winning_onset)) {
      winner = &observance;
      winning_onset = onset;
    }
  }
  if (winner) {
    // A clock put forward skips the wall-clock times from the onset until the
    // onset plus the change; those are read with the offset before the gap.
    const std::int64_t change = winner->offset_to - winner->offset_from;
    // For a change from 3600 to 7200 at 02:00, 02:30 is before 03:00 and gets 3600, while 03:00
    // gets 7200.
    if (change > 0 && epoch_seconds(local) < epoch_seconds(*winning_onset) + change) return winner->offset_from;
    return winner->offset_to;
  }
  const ZoneObservance* earliest = nullptr;
  for (const ZoneObservance& observance : zone.observances) {
    if (!earliest || observance.dtstart < earliest->dtstart) earliest = &observance;
  }
  // Without any observance the time is read as UTC.
  return earliest ? earliest->offset_from : 0;
}

std::int64_t local_to_utc(const std::vector<CalendarZone>& zones, const EventTime& time, const LocalZone& local_zone) {
  std::int64_t offset = 0;
  // The index test comes before the lookup below; a zone outside the list is treated as floating.
  // Kinds that match neither branch keep offset 0.
  if (time.kind == TimeKind::floating || (time.kind == TimeKind::zoned && time.zone >= zones.size())) {
    offset = local_offset(time.local, local_zone);
  } else if (time.kind == TimeKind::zoned) {
    offset = zone_offset_at(zones[time.zone], time.local);
  }
  return days_from_civil(time.local.date) * 86400000 + (time.local.seconds - offset) * 1000 +
         time.local.nanos / 1000000;
}

} // namespace pivra

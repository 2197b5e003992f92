#include "core/calendar/occurrences.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "core/calendar/rule_dates.h"
#include "core/calendar/zone_time.h"

namespace pivra {

namespace {

constexpr std::int64_t kMaxPeriods = 7400;
constexpr std::int64_t kMaxAllDayLength = 100000;
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kMax64 : std::numeric_limits<std::int64_t>::min();
  return sum;
}

// Whole periods from the series start to the range's first date, by frequency.
std::int64_t periods_before(const RecurrenceRule& rule, CivilDate start, CivilDate first) {
  switch (rule.freq) {
    case Frequency::daily: return days_from_civil(first) - days_from_civil(start);
    case Frequency::weekly:
      return (days_from_civil(first) - days_from_civil(weekday_on_or_before(start, rule.wkst))) / 7;
    case Frequency::monthly:
      return (static_cast<std::int64_t>(first.year) - start.year) * 12 + (first.month - start.month);
    case Frequency::yearly: return static_cast<std::int64_t>(first.year) - start.year;
    case Frequency::other: return 0;
  }
  return 0;
}

bool holds(const std::vector<int>& list, int value) { return std::find(list.begin(), list.end(), value) != list.end(); }

bool daily_date_passes(const RecurrenceRule& rule, CivilDate date) {
  if (!rule.by_month.empty() && !holds(rule.by_month, date.month)) return false;
  if (!rule.by_month_day.empty()) {
    const int length = days_in_month(date.year, date.month);
    bool named = false;
    for (int value : rule.by_month_day) {
      if ((value > 0 ? value : length + 1 + value) == date.day) named = true;
    }
    if (!named) return false;
  }
  if (!rule.by_day.empty()) {
    const Weekday weekday = weekday_of(date);
    bool found = false;
    for (const WeekdayNumber& item : rule.by_day) {
      if (item.weekday == weekday) found = true;
    }
    if (!found) return false;
  }
  return true;
}

struct Period {
  CivilDate reference;
  std::vector<CivilDate> candidates;
};

// The dates of period `n` (already multiplied by the interval), or none when
// the period leaves the date range.
std::optional<Period> period_dates(const RecurrenceRule& rule, CivilDate start, std::int64_t n) {
  Period period;
  switch (rule.freq) {
    case Frequency::daily: {
      auto date = add_days(start, n);
      if (!date) return std::nullopt;
      period.reference = *date;
      if (daily_date_passes(rule, *date)) period.candidates.push_back(*date);
      return period;
    }
    case Frequency::weekly: {
      std::int64_t days = 0;
      if (__builtin_mul_overflow(n, std::int64_t{7}, &days)) return std::nullopt;
      auto week = add_days(weekday_on_or_before(start, rule.wkst), days);
      if (!week) return std::nullopt;
      period.reference = *week;
      for (int i = 0; i < 7; ++i) {
        auto day = add_days(*week, i);
        if (!day) return std::nullopt;
        if (week_rule_match(rule, start, *day)) period.candidates.push_back(*day);
      }
      return period;
    }
    case Frequency::monthly: {
      std::int64_t index = 0;
      if (__builtin_add_overflow(n, std::int64_t{start.month - 1}, &index)) return std::nullopt;
      const std::int64_t year = start.year + index / 12;
      const int month = static_cast<int>(index % 12) + 1;
      if (year > kMaxYear) return std::nullopt;
      period.reference = CivilDate{static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month), 1};
      if (rule.by_month.empty() || holds(rule.by_month, month)) {
        period.candidates = month_rule_dates(rule, static_cast<std::int32_t>(year), month, start.day);
      }
      return period;
    }
    case Frequency::yearly: {
      std::int64_t year = 0;
      if (__builtin_add_overflow(n, std::int64_t{start.year}, &year) || year > kMaxYear) return std::nullopt;
      period.reference = CivilDate{static_cast<std::int32_t>(year), 1, 1};
      period.candidates = year_rule_dates(rule, year, start);
      return period;
    }
    case Frequency::other: return std::nullopt;
  }
  return std::nullopt;
}

std::vector<CivilDate> select_positions(const std::vector<CivilDate>& candidates, const std::vector<int>& by_set_pos) {
  if (by_set_pos.empty()) return candidates;
  std::vector<CivilDate> kept;
  const auto m = static_cast<std::int64_t>(candidates.size());
  for (std::int64_t p = 1; p <= m; ++p) {
    for (int b : by_set_pos) {
      if (b == p || (b < 0 && m + 1 + b == p)) {
        kept.push_back(candidates[static_cast<std::size_t>(p - 1)]);
        break;
      }
    }
  }
  return kept;
}

bool past_until(const RecurrenceRule& rule, const EventTime& instance, const std::vector<CalendarZone>& zones,
                const LocalZone& local_zone) {
  if (!rule.until) return false;
  const RuleUntil& until = *rule.until;
  switch (until.kind) {
    case UntilKind::date: return instance.local.date > until.value.date;
    case UntilKind::floating:
      return instance.local.date > until.value.date ||
             (instance.local.date == until.value.date && instance.local.seconds > until.value.seconds);
    case UntilKind::utc: {
      const std::int64_t until_ms = days_from_civil(until.value.date) * 86400000 + until.value.seconds * 1000LL;
      return local_to_utc(zones, instance, local_zone) > until_ms;
    }
  }
  return false;
}

std::int64_t seconds_to_ms(std::int64_t seconds) { return seconds > kMax64 / 1000 ? kMax64 : seconds * 1000; }

// Days and weeks move the wall-clock date, so the end keeps its time of day
// across a daylight-saving change; the clock part is then added as exact time.
std::int64_t end_after(const std::vector<CalendarZone>& zones, const EventTime& start, std::int64_t start_ms,
                       const EventDuration& duration, const LocalZone& local_zone) {
  if (duration.days == 0) return saturating_add(start_ms, seconds_to_ms(duration.seconds));
  auto date = add_days(start.local.date, duration.days);
  if (!date) return saturating_add(start_ms, seconds_to_ms(duration.seconds));
  EventTime moved = start;
  moved.local.date = *date;
  const std::int64_t exact_seconds = duration.seconds - duration.days * 86400;
  return saturating_add(local_to_utc(zones, moved, local_zone), seconds_to_ms(exact_seconds));
}

// The end a PERIOD extra date gives its own instance.
std::int64_t period_end_ms(const std::vector<CalendarZone>& zones, const EventEnd& end, const EventTime& start,
                           std::int64_t start_ms, const LocalZone& local_zone) {
  if (const auto* at = std::get_if<EventTime>(&end)) return local_to_utc(zones, *at, local_zone);
  if (const auto* duration = std::get_if<EventDuration>(&end)) {
    return end_after(zones, start, start_ms, *duration, local_zone);
  }
  return start_ms;
}

struct Instance {
  EventTime start;
  const EventEnd* period_end = nullptr; // set for an extra date given as a PERIOD
};

bool occurrence_before(const Occurrence& a, const Occurrence& b) {
  if (a.start != b.start) return a.start < b.start;
  if (a.title != b.title) return a.title < b.title;
  return a.key < b.key;
}

} // namespace

ListingWindow listing_window(std::uint64_t window_start, std::uint64_t now) {
  const auto latest = static_cast<std::uint64_t>(kLatestInstantMs);
  std::uint64_t end = now > std::numeric_limits<std::uint64_t>::max() - kLookAheadMs ? latest : now + kLookAheadMs;
  ListingWindow window;
  window.start = static_cast<std::int64_t>(std::min(window_start, latest));
  window.end = static_cast<std::int64_t>(std::min(end, latest));
  return window;
}

std::optional<ExpansionRange> expansion_range(const ListingWindow& window) {
  auto first = utc_date_time_of_ms(window.start - kExpansionMarginMs);
  auto last = utc_date_time_of_ms(window.end + kExpansionMarginMs);
  if (!first || !last) return std::nullopt;
  return ExpansionRange{*first, *last};
}

std::vector<EventTime> expand_recurrence(const CalendarEvent& event, const std::vector<CalendarZone>& zones,
                                         const ExpansionRange& range, const LocalZone& local_zone) {
  std::vector<EventTime> instances;
  const EventTime& start = event.start;
  if (range.contains(start.local)) instances.push_back(start);
  if (!event.rrule) return instances;
  const RecurrenceRule& rule = *event.rrule;
  if (rule.freq == Frequency::other || rule.unsupported) return instances;

  const CivilDate d0 = start.local.date;
  std::int64_t first_period = 0;
  if (!rule.count) {
    const std::int64_t q = periods_before(rule, d0, range.first.date) / static_cast<std::int64_t>(rule.interval);
    first_period = q >= 2 ? q - 1 : 0;
  }
  std::uint64_t produced = 1; // the start counts as the first instance
  const std::uint64_t limit = rule.count ? std::max<std::uint64_t>(*rule.count, 1) : 0;

  for (std::int64_t v = first_period; v < first_period + kMaxPeriods; ++v) {
    std::int64_t n = 0;
    if (__builtin_mul_overflow(v, static_cast<std::int64_t>(rule.interval), &n)) break;
    auto period = period_dates(rule, d0, n);
    if (!period) break;
    std::sort(period->candidates.begin(), period->candidates.end());
    period->candidates.erase(std::unique(period->candidates.begin(), period->candidates.end()), period->candidates.end());
    const std::vector<CivilDate> chosen = select_positions(period->candidates, rule.by_set_pos);
    if (period->reference > range.last.date) break;
    for (const CivilDate& date : chosen) {
      if (date <= d0) continue;
      if (rule.count && produced == limit) return instances;
      EventTime instance = start;
      instance.local.date = date;
      if (past_until(rule, instance, zones, local_zone)) return instances;
      ++produced;
      if (range.contains(instance.local)) instances.push_back(instance);
    }
  }
  return instances;
}

Occurrence make_occurrence(const std::vector<CalendarZone>& zones, const CalendarEvent& event,
                           const EventTime& instance_start, std::int64_t instance_ms, std::int64_t key_ms,
                           const LocalZone& local_zone) {
  Occurrence occurrence;
  occurrence.key = fmt::format("{}#{}", event.uid, key_ms);
  occurrence.title = event.summary;
  occurrence.location = event.location;
  occurrence.link = event.link;
  occurrence.all_day = event.start.all_day;
  occurrence.start = instance_ms;

  std::int64_t end = instance_ms;
  if (event.start.all_day) {
    std::int64_t days = 1;
    if (const auto* until = std::get_if<EventTime>(&event.end)) {
      days = days_from_civil(until->local.date) - days_from_civil(event.start.local.date);
    } else if (const auto* duration = std::get_if<EventDuration>(&event.end)) {
      days = duration->seconds / 86400;
    }
    days = std::clamp<std::int64_t>(days, 1, kMaxAllDayLength);
    EventTime moved = instance_start;
    if (auto date = add_days(instance_start.local.date, days)) {
      moved.local.date = *date;
      end = local_to_utc(zones, moved, local_zone);
    } else {
      end = saturating_add(instance_ms, days * 86400000);
    }
  } else {
    if (const auto* until = std::get_if<EventTime>(&event.end)) {
      const std::int64_t length = local_to_utc(zones, *until, local_zone) - local_to_utc(zones, event.start, local_zone);
      end = saturating_add(instance_ms, std::max<std::int64_t>(length, 0));
    } else if (const auto* duration = std::get_if<EventDuration>(&event.end)) {
      end = end_after(zones, instance_start, instance_ms, *duration, local_zone);
    }
  }
  occurrence.end = std::max(end, instance_ms);
  return occurrence;
}

std::vector<Occurrence> feed_occurrences(const CalendarFeed& feed, const ListingWindow& window,
                                         const std::optional<ExpansionRange>& range, const LocalZone& local_zone) {
  std::vector<Occurrence> list;
  if (window.start >= window.end || !range) return list;
  auto in_window = [&window](std::int64_t t) { return t >= window.start && t < window.end; };

  std::unordered_map<std::string, std::unordered_set<std::int64_t>> overrides;
  for (const CalendarEvent& event : feed.events) {
    if (event.recurrence_id) overrides[event.uid].insert(local_to_utc(feed.zones, *event.recurrence_id, local_zone));
  }

  for (const CalendarEvent& event : feed.events) {
    if (event.cancelled) continue;
    if (event.recurrence_id) {
      const std::int64_t t = local_to_utc(feed.zones, event.start, local_zone);
      if (in_window(t)) {
        const std::int64_t key = local_to_utc(feed.zones, *event.recurrence_id, local_zone);
        list.push_back(make_occurrence(feed.zones, event, event.start, t, key, local_zone));
      }
      continue;
    }

    std::vector<Instance> instances;
    if (event.rrule) {
      for (const EventTime& start : expand_recurrence(event, feed.zones, *range, local_zone)) {
        instances.push_back({start, nullptr});
      }
    } else {
      instances.push_back({event.start, nullptr});
    }
    for (const RecurrenceDate& rdate : event.rdates) {
      Instance instance{rdate.start, std::holds_alternative<NoEnd>(rdate.end) ? nullptr : &rdate.end};
      if (rdate.start.all_day && !event.start.all_day) {
        instance = {event.start, nullptr};
        instance.start.local.date = rdate.start.local.date;
      }
      if (range->contains(instance.start.local)) instances.push_back(instance);
    }

    std::unordered_set<std::int64_t> excluded_instants;
    std::vector<CivilDate> excluded_dates;
    for (const EventTime& exdate : event.exdates) {
      if (exdate.all_day) {
        excluded_dates.push_back(exdate.local.date);
      } else {
        excluded_instants.insert(local_to_utc(feed.zones, exdate, local_zone));
      }
    }
    const auto moved = overrides.find(event.uid);
    std::unordered_set<std::int64_t> seen;
    for (const Instance& instance : instances) {
      const std::int64_t t = local_to_utc(feed.zones, instance.start, local_zone);
      if (!in_window(t)) continue;
      if (!seen.insert(t).second) continue;
      if (excluded_instants.count(t) != 0) continue;
      if (std::find(excluded_dates.begin(), excluded_dates.end(), instance.start.local.date) != excluded_dates.end()) {
        continue;
      }
      if (moved != overrides.end() && moved->second.count(t) != 0) continue;
      Occurrence occurrence = make_occurrence(feed.zones, event, instance.start, t, t, local_zone);
      if (instance.period_end) {
        occurrence.end = std::max(t, period_end_ms(feed.zones, *instance.period_end, instance.start, t, local_zone));
      }
      list.push_back(std::move(occurrence));
    }
  }
  std::stable_sort(list.begin(), list.end(), occurrence_before);
  return list;
}

std::vector<Occurrence> calendar_occurrences(const std::vector<CalendarFeed>& feeds, std::uint64_t window_start,
                                             std::uint64_t now, const LocalZone& local_zone) {
  const ListingWindow window = listing_window(window_start, now);
  const std::optional<ExpansionRange> range = expansion_range(window);
  std::vector<Occurrence> all;
  for (const CalendarFeed& feed : feeds) {
    for (Occurrence& occurrence : feed_occurrences(feed, window, range, local_zone)) {
      if (!occurrence.all_day) all.push_back(std::move(occurrence));
    }
  }
  return all;
}

} // namespace pivra

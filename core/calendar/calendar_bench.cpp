// Reading and listing a large generated feed, beside libical reading and
// expanding the same text over the same window.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <libical/ical.h>

#include <cstdint>
#include <string>
#include <variant>

#include "core/calendar/calendar_bench_feed.h"
#include "core/calendar/civil_date.h"
#include "core/calendar/content_lines.h"
#include "core/calendar/occurrences.h"

namespace pivra {
namespace {

using bench::feed_text;
using bench::kNowMs;

// The static zone is looked up once and lives until the program ends, so the returned reference
// stays valid. The dereference needs a time-zone database that knows Europe/Berlin.
const LocalZone& berlin() {
  static const auto zone = named_local_zone("Europe/Berlin");
  return *zone;
}

// std::get throws std::bad_variant_access if the text did not read as a component, so a broken
// feed stops the run instead of being timed as an empty one.
CalendarFeed read_feed(const std::string& text) {
  auto read = read_calendar_text(text);
  return read_calendar_feed(std::get<CalendarComponent>(read));
}

// The braces copy the feed into a one-element list, so the combined benchmark pays for that copy
// too; BM_PivraList builds its list before the loop.
std::vector<Occurrence> list(const CalendarFeed& feed) {
  return calendar_occurrences({feed}, kNowMs - 600000, kNowMs, berlin());
}

void BM_PivraRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(read_feed(feed_text()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * feed_text().size()));
}

// Reading happens before the loop, so only the listing is timed. The count is overwritten on each
// pass, which makes the counter the occurrences of one listing, not a sum.
void BM_PivraList(benchmark::State& state) {
  const std::vector<CalendarFeed> feeds{read_feed(feed_text())};
  std::size_t count = 0;
  for (auto _ : state) {
    auto occurrences = calendar_occurrences(feeds, kNowMs - 600000, kNowMs, berlin());
    count = occurrences.size();
    benchmark::DoNotOptimize(occurrences);
  }
  state.counters["occurrences"] = static_cast<double>(count);
}

void BM_PivraReadAndList(benchmark::State& state) {
  std::size_t count = 0;
  for (auto _ : state) {
    const auto occurrences = list(read_feed(feed_text()));
    count = occurrences.size();
    benchmark::DoNotOptimize(occurrences);
  }
  state.counters["occurrences"] = static_cast<double>(count);
}

struct Window {
  icaltimetype start;
  icaltimetype end;
};

// The same window as the Pivra listing, in the whole seconds libical works with, hence the
// division by 1000.
Window libical_window() {
  const icaltimezone* utc = icaltimezone_get_utc_timezone();
  return {icaltime_from_timet_with_zone(static_cast<time_t>((kNowMs - 600000) / 1000), 0, utc),
          icaltime_from_timet_with_zone(static_cast<time_t>((kNowMs + kLookAheadMs) / 1000), 0, utc)};
}

// Counts a span only if it starts inside the half-open window: a start exactly at kNowMs - 600000
// counts, one exactly at kNowMs + kLookAheadMs does not.
void count_span(icalcomponent*, struct icaltime_span* span, void* data) {
  const std::int64_t start_ms = static_cast<std::int64_t>(span->start) * 1000;
  if (start_ms >= kNowMs - 600000 && start_ms < kNowMs + kLookAheadMs) ++*static_cast<std::size_t*>(data);
}

// The first/next calls keep their position inside the calendar component, so nothing else may
// iterate its children during this loop.
std::size_t libical_expand(icalcomponent* calendar, const Window& window) {
  std::size_t count = 0;
  for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
       event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    icalcomponent_foreach_recurrence(event, window.start, window.end, count_span, &count);
  }
  return count;
}

// The caller owns the parsed tree. Freeing it inside the loop keeps memory flat and makes the
// release part of the measured time.
void BM_LibicalRead(benchmark::State& state) {
  for (auto _ : state) {
    icalcomponent* calendar = icalparser_parse_string(feed_text().c_str());
    benchmark::DoNotOptimize(calendar);
    icalcomponent_free(calendar);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * feed_text().size()));
}

void BM_LibicalExpand(benchmark::State& state) {
  icalcomponent* calendar = icalparser_parse_string(feed_text().c_str());
  const Window window = libical_window();
  std::size_t count = 0;
  for (auto _ : state) count = libical_expand(calendar, window);
  icalcomponent_free(calendar);
  state.counters["occurrences"] = static_cast<double>(count);
}

void BM_LibicalReadAndExpand(benchmark::State& state) {
  const Window window = libical_window();
  std::size_t count = 0;
  for (auto _ : state) {
    icalcomponent* calendar = icalparser_parse_string(feed_text().c_str());
    count = libical_expand(calendar, window);
    icalcomponent_free(calendar);
  }
  state.counters["occurrences"] = static_cast<double>(count);
}

// Registered in pairs, so the report shows each Pivra figure directly above its libical
// counterpart.
BENCHMARK(BM_PivraRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibicalRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PivraList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibicalExpand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PivraReadAndList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibicalReadAndExpand)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pivra

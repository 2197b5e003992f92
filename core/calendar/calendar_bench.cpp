// Reading and listing a large generated feed, beside libical reading and
// expanding the same text over the same window.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <libical/ical.h>

#include <cstdint>
#include <string>
#include <variant>

#include "core/calendar/civil_date.h"
#include "core/calendar/content_lines.h"
#include "core/calendar/occurrences.h"

namespace pivra {
namespace {

constexpr std::int64_t kNowMs = 1711540800000; // 2024-03-27T12:00:00Z
constexpr int kEvents = 5000;
constexpr int kSeries = 500;

constexpr std::string_view kBerlinZone =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

struct Random {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::uint64_t next(std::uint64_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  }
};

std::string stamp(std::int64_t ms) {
  const auto t = *utc_date_time_of_ms(ms);
  return fmt::format("{:04}{:02}{:02}T{:02}{:02}00", t.date.year, t.date.month, t.date.day, t.seconds / 3600,
                     t.seconds / 60 % 60);
}

std::string series_rule(Random& random, int i) {
  static constexpr std::string_view kDays[] = {"MO", "TU", "WE", "TH", "FR"};
  switch (i % 10) {
    case 0: case 1: case 2: return fmt::format("FREQ=WEEKLY;BYDAY={}", kDays[random.next(5)]);
    case 3: return "FREQ=WEEKLY;BYDAY=MO,WE,FR";
    case 4: case 5: return "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR";
    case 6: return fmt::format("FREQ=MONTHLY;BYDAY={}{}", 1 + random.next(4), kDays[random.next(5)]);
    case 7: return "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;UNTIL=20301231T000000Z";
    case 8: return fmt::format("FREQ=WEEKLY;COUNT={};BYDAY={}", 100 + random.next(300), kDays[random.next(5)]);
    default: return "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1";
  }
}

// 5,000 events, 500 of them recurring series that began up to five years ago.
std::string generate_feed() {
  Random random;
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n";
  text += kBerlinZone;
  for (int i = 0; i < kEvents; ++i) {
    const bool series = i % (kEvents / kSeries) == 0;
    const std::int64_t day = 86400000;
    std::int64_t start = series ? kNowMs - static_cast<std::int64_t>(30 + random.next(5 * 365)) * day
                                : kNowMs + (static_cast<std::int64_t>(random.next(180)) - 90) * day;
    start = start / day * day + static_cast<std::int64_t>(7 + random.next(11)) * 3600000 +
            static_cast<std::int64_t>(random.next(4)) * 900000;
    const std::int64_t length = static_cast<std::int64_t>(1 + random.next(4)) * 900000;
    const bool zoned = random.next(4) != 0;
    const std::string tz = zoned ? ";TZID=Europe/Berlin" : "";
    const std::string z = zoned ? "" : "Z";
    text += fmt::format(
        "BEGIN:VEVENT\r\nUID:event-{}@bench.example\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Meeting number {}\r\n"
        "DTSTART{}:{}{}\r\nDTEND{}:{}{}\r\nLOCATION:Room {}\r\n"
        "DESCRIPTION:Agenda for meeting {}.\\nJoin: https://example.zoom.us/j/{}?pwd=x\\, dial-in below.\r\n",
        i, i, tz, stamp(start), z, tz, stamp(start + length), z, random.next(40), i, 100000 + i);
    if (series) {
      text += "RRULE:" + series_rule(random, i / (kEvents / kSeries)) + "\r\n";
      text += fmt::format("EXDATE{}:{}{}\r\n", tz, stamp(start + 7 * day), z);
    }
    text += "END:VEVENT\r\n";
  }
  text += "END:VCALENDAR\r\n";
  return text;
}

const std::string& feed_text() {
  static const std::string text = generate_feed();
  return text;
}

const LocalZone& berlin() {
  static const auto zone = named_local_zone("Europe/Berlin");
  return *zone;
}

CalendarFeed read_feed(const std::string& text) {
  auto read = read_calendar_text(text);
  return read_calendar_feed(std::get<CalendarComponent>(read));
}

std::vector<Occurrence> list(const CalendarFeed& feed) {
  return calendar_occurrences({feed}, kNowMs - 600000, kNowMs, berlin());
}

void BM_PivraRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(read_feed(feed_text()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * feed_text().size()));
}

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

Window libical_window() {
  const icaltimezone* utc = icaltimezone_get_utc_timezone();
  return {icaltime_from_timet_with_zone(static_cast<time_t>((kNowMs - 600000) / 1000), 0, utc),
          icaltime_from_timet_with_zone(static_cast<time_t>((kNowMs + kLookAheadMs) / 1000), 0, utc)};
}

void count_span(icalcomponent*, struct icaltime_span* span, void* data) {
  const std::int64_t start_ms = static_cast<std::int64_t>(span->start) * 1000;
  if (start_ms >= kNowMs - 600000 && start_ms < kNowMs + kLookAheadMs) ++*static_cast<std::size_t*>(data);
}

std::size_t libical_expand(icalcomponent* calendar, const Window& window) {
  std::size_t count = 0;
  for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
       event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    icalcomponent_foreach_recurrence(event, window.start, window.end, count_span, &count);
  }
  return count;
}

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

BENCHMARK(BM_PivraRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibicalRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PivraList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibicalExpand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PivraReadAndList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibicalReadAndExpand)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pivra

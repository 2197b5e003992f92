// One pass of the meetings provider over the calendar reader's 5,000-event
// benchmark feed kept in memory (listing, sort, focus check, next meeting,
// cards), beside the reader's own listing of the same feed. Then a first
// pass over a feed of 19 MB (download handed over, reading, listing, cards)
// whose bytes are one folded line, beside 19 MB of ordinary lines: its time,
// the heap's peak during it, what the provider keeps, and what is left once
// the provider is gone.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <variant>

#include "app/providers/meetings/meetings_provider.h"
#include "core/calendar/calendar_bench_feed.h"
#include "core/calendar/content_lines.h"

#include <fmt/format.h>

namespace pivra {
namespace {

using bench::feed_text;
using bench::kNowMs;

constexpr std::string_view kLink = "https://calendar.example/bench.ics";

class BenchFeeds final : public FeedSource {
 public:
  Result<std::string> fetch_feed(const std::string&) override { return feed_text(); }
};

std::shared_ptr<const LocalZone> berlin() {
  static const auto zone = named_local_zone("Europe/Berlin");
  return zone;
}

void BM_ReaderListing(benchmark::State& state) {
  auto read = read_calendar_text(feed_text());
  const std::vector<CalendarFeed> feeds{read_calendar_feed(std::get<CalendarComponent>(read))};
  std::size_t count = 0;
  for (auto _ : state) {
    auto occurrences = calendar_occurrences(feeds, kNowMs - 600000, kNowMs, *berlin());
    count = occurrences.size();
    benchmark::DoNotOptimize(occurrences);
  }
  state.counters["occurrences"] = static_cast<double>(count);
}

// Passes 15 s apart after the download; the store holds the cards of the
// first pass.
void BM_MeetingsPass(benchmark::State& state) {
  ActivityStore store;
  CalendarState calendar;
  BenchFeeds feeds;
  MeetingsProvider provider(store, calendar, feeds, berlin());
  Settings settings;
  settings.calendar.links = {std::string(kLink)};
  const SteadyTime steady{};
  std::uint64_t now = static_cast<std::uint64_t>(kNowMs);
  provider.pass(settings, now, steady);
  for (auto _ : state) {
    now += 15000;
    provider.pass(settings, now, steady);
  }
  state.counters["cards"] = static_cast<double>(store.list().size());
}

// The heap as the program's operator new sees it.
std::atomic<std::int64_t> heap_now{0};
std::atomic<std::int64_t> heap_peak{0};

void count_heap(std::int64_t change) {
  const std::int64_t now = heap_now += change;
  std::int64_t peak = heap_peak.load();
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
}

constexpr std::size_t kFeedBytes = 19'000'000;
constexpr double kMiB = 1024.0 * 1024.0;

// "NAME:" and `value` as one content line folded every 75 octets.
std::string folded_line(std::string_view name, std::string_view value) {
  const std::string line = std::string(name) + ":" + std::string(value);
  std::string out = line.substr(0, 75);
  for (std::size_t at = 75; at < line.size(); at += 74) out += "\r\n " + line.substr(at, 74);
  return out + "\r\n";
}

std::string one_event(std::string_view extra_lines) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:huge@example.com\r\n"
         "DTSTART:20240327T130000Z\r\nDTEND:20240327T140000Z\r\nRRULE:FREQ=DAILY\r\nSUMMARY:Stand-up\r\n" +
         std::string(extra_lines) + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// A description of 19 MB: words, a link now and then, a letter outside ASCII.
std::string folded_description_feed() {
  std::string text;
  while (text.size() < kFeedBytes) text += "Agenda and notes\\, see https://zoom.us/j/123456789 caf\xC3\xA9 ";
  return one_event(folded_line("DESCRIPTION", text));
}

// A million recurrence dates on one line.
std::string folded_dates_feed() {
  std::string dates;
  for (int day = 0; dates.size() < kFeedBytes; ++day) dates += fmt::format("2024{:02}{:02}T130000Z,", day % 12 + 1, day % 28 + 1);
  dates.pop_back();
  return one_event(folded_line("RDATE", dates));
}

// Ordinary events of a few short lines each, up to 19 MB.
std::string ordinary_feed() {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
  for (int i = 0; text.size() < kFeedBytes; ++i) {
    text += fmt::format(
        "BEGIN:VEVENT\r\nUID:event-{}@example.com\r\nDTSTART:20240327T{:02}0000Z\r\nDTEND:20240327T{:02}3000Z\r\n"
        "SUMMARY:Planning {}\r\nLOCATION:Room {}\r\nDESCRIPTION:Join at https://zoom.us/j/{} and bring notes\\, please.\r\n"
        "END:VEVENT\r\n",
        i, i % 24, i % 24, i, i % 40, 100000000 + i);
  }
  return text + "END:VCALENDAR\r\n";
}

class BodyFeed final : public FeedSource {
 public:
  explicit BodyFeed(const std::string& body) : body_(body) {}
  Result<std::string> fetch_feed(const std::string&) override { return body_; }

 private:
  const std::string& body_;
};

void BM_FirstPassOver19MegabyteFeed(benchmark::State& state, std::string (*make_feed)()) {
  const std::string body = make_feed();
  Settings settings;
  settings.calendar.links = {std::string(kLink)};
  double peak = 0, kept = 0, left = 0;
  std::size_t events = 0;
  for (auto _ : state) {
    const std::int64_t before = heap_now.load();
    heap_peak = before;
    {
      ActivityStore store;
      CalendarState calendar;
      BodyFeed feeds(body);
      MeetingsProvider provider(store, calendar, feeds, berlin());
      provider.pass(settings, static_cast<std::uint64_t>(kNowMs), SteadyTime{});
      kept = static_cast<double>(heap_now.load() - before) / kMiB;
      events = calendar.copy().feeds.at(0).events;
    }
    peak = static_cast<double>(heap_peak.load() - before) / kMiB;
    left = static_cast<double>(heap_now.load() - before) / kMiB;
  }
  state.counters["feed_MiB"] = static_cast<double>(body.size()) / kMiB;
  state.counters["events"] = static_cast<double>(events);
  state.counters["peak_MiB"] = peak;  // above the heap before the pass, the body excluded
  state.counters["kept_MiB"] = kept;  // held while the provider keeps the feed
  state.counters["left_MiB"] = left;  // after the provider is gone
}

BENCHMARK(BM_ReaderListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeetingsPass)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPassOver19MegabyteFeed, one_folded_description_line, folded_description_feed)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_FirstPassOver19MegabyteFeed, one_folded_line_of_dates, folded_dates_feed)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_FirstPassOver19MegabyteFeed, ordinary_lines, ordinary_feed)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace pivra

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  pivra::count_heap(static_cast<std::int64_t>(malloc_usable_size(block)));
  return block;
}

void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  pivra::count_heap(-static_cast<std::int64_t>(malloc_usable_size(block)));
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

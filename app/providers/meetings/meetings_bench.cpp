// One pass of the meetings provider over the calendar reader's 5,000-event
// benchmark feed kept in memory (listing, sort, focus check, next meeting,
// cards), beside the reader's own listing of the same feed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <variant>

#include "app/providers/meetings/meetings_provider.h"
#include "core/calendar/calendar_bench_feed.h"
#include "core/calendar/content_lines.h"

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

BENCHMARK(BM_ReaderListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeetingsPass)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pivra

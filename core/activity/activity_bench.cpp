// Writing one full activity, reading it back with the strict reader, and
// nlohmann's parse of the same bytes for comparison.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "core/activity/activity_json.h"

namespace pivra {
namespace {

// Fills each field except revision, which stays 0 and is therefore not written. The benchmarks
// below share this activity, so their times refer to the same JSON text.
Activity full_activity() {
    Activity a;
    a.id = "agent-claude-3f2a9c";
    a.source = "pivra.agent.claude";
    a.title = "Claude Code wants to run a command";
    // The escaped bytes are one dash in UTF-8, so the text is not pure ASCII.
    a.subtitle = "npm test -- --watch=false \xe2\x80\x94 in ~/src/pivra";
    a.icon = "builtin:terminal";
    a.template_ = ActivityTemplate::progress;
    a.state = ActivityState::warning;
    a.priority = ActivityPriority::urgent;
    a.progress = 0.4;
    a.started_at = 1735689600000;
    a.ends_at = 1735689660000;
    // Three buttons are the most a card carries; the optional keys url and dismiss both occur
    // among them.
    a.actions = {make_action("allow", "Allow", true), make_action("deny", "Deny", true),
                 Action{"open", "Open log", "https://example.test/logs/42", false}};
    a.media = Media{"Artist", "Album", "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk",
                    true, 61000, 215000, "Player"};
    a.expires_at = 1735689700000;
    a.created_at = 1735689600000;
    a.updated_at = 1735689605000;
    return a;
}

void BM_WriteActivity(benchmark::State& state) {
    // Built outside the loop so that only the writing is timed. DoNotOptimize keeps the compiler
    // from dropping the unused result.
    const Activity a = full_activity();
    for (auto _ : state) benchmark::DoNotOptimize(activity_to_json(a));
}
BENCHMARK(BM_WriteActivity);

// Stops at the generic JSON value; the difference from BM_StrictReadActivity shows what filling
// the typed struct adds.
void BM_StrictParse(benchmark::State& state) {
    const std::string text = activity_to_json(full_activity());
    for (auto _ : state) benchmark::DoNotOptimize(parse_json(text));
    // Total bytes over all iterations let the library report throughput, which is comparable
    // between the parsers.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StrictParse);

void BM_StrictReadActivity(benchmark::State& state) {
    const std::string text = activity_to_json(full_activity());
    for (auto _ : state) benchmark::DoNotOptimize(read_json(text, read_activity));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StrictReadActivity);

// ordered_json keeps the keys in the order they were read, while plain json below sorts them, so
// the two build different containers.
void BM_NlohmannOrderedParse(benchmark::State& state) {
    const std::string text = activity_to_json(full_activity());
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannOrderedParse);

void BM_NlohmannParse(benchmark::State& state) {
    const std::string text = activity_to_json(full_activity());
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParse);

} // namespace
} // namespace pivra

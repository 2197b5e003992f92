// Reading documents dominated by strings: a phone file piece carries one
// 46 KiB Base64 string, and page payloads carry many short keys and values.
// nlohmann's parse of the same bytes is the yardstick.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/json/json_parser.h"

namespace pivra {
namespace {

std::string long_string_document() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string data(46 * 1024, 'A');
    // Since 7 and 64 share no factor, each run of 64 positions uses all 64 characters, and i / 64
    // shifts the next run by one: position 0 gives A, 1 gives H, 64 gives B. The text therefore
    // does not repeat from one run to the next.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = alphabet[(i * 7 + i / 64) % 64];
    return R"({"type":"file_chunk","id":"f-1","index":3,"data":")" + data + R"("})";
}

std::string short_strings_document() {
    std::string text = "[";
    for (int i = 0; i < 1000; ++i) {
        if (i > 0) text += ',';
        // Every object holds four short strings, and the dash in the title is not ASCII, so
        // multi-byte text is part of the measurement.
        text += R"({"id":"e)" + std::to_string(i) + R"(","app":"Editor","title":"notes.txt – draft","tag":"work"})";
    }
    return text + "]";
}

void parse_with_pivra(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto value = parse_json(text);
        if (!value) state.SkipWithError("did not parse");
        // Keeps the compiler from dropping a parse whose result is otherwise unused.
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void parse_with_nlohmann(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        // ordered_json keeps members in the order of the text, and parse throws on bad input, so
        // no result check is needed here.
        auto value = nlohmann::ordered_json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The document is built as the argument, before the timing loop starts, and lives until the call
// returns.
void BM_LongString_Pivra(benchmark::State& state) { parse_with_pivra(state, long_string_document()); }
void BM_LongString_Nlohmann(benchmark::State& state) { parse_with_nlohmann(state, long_string_document()); }
void BM_ShortStrings_Pivra(benchmark::State& state) { parse_with_pivra(state, short_strings_document()); }
void BM_ShortStrings_Nlohmann(benchmark::State& state) { parse_with_nlohmann(state, short_strings_document()); }

BENCHMARK(BM_LongString_Pivra);
BENCHMARK(BM_LongString_Nlohmann);
BENCHMARK(BM_ShortStrings_Pivra);
BENCHMARK(BM_ShortStrings_Nlohmann);

} // namespace
} // namespace pivra

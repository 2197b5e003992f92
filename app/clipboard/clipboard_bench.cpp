// The clipboard's costs: a 3 MiB text read from another program through INCR
// (compare with `xclip -o` in scripts/bench-clipboard.sh), and a recorded
// copy that rewrites a full history (100 items of 20,000 characters, or a
// loaded file of 500) and hands the list to the pages' hook.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/clipboard/clip_history.h"
#include "app/clipboard/clipboard_text.h"
#include "app/clipboard/x11_clipboard.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

void BM_ReadTextOf3MiBThroughIncr(benchmark::State& state) {
  static test::XServer server(test::XServer::Options{640, 480, false});
  auto clipboard = X11Clipboard::open({server.display()});
  if (!clipboard) {
    state.SkipWithError("no display");
    return;
  }
  test::ChildProcess owner("/usr/bin/xclip", {"-quiet", "-selection", "clipboard", "-i"}, server.env());
  owner.write_stdin(std::string(3 * 1024 * 1024, 'b'));
  owner.close_stdin();
  test::wait_until([&] { return read_clipboard_text(**clipboard).has_value(); });
  for (auto _ : state) {
    auto text = read_clipboard_text(**clipboard);
    if (!text || text->size() != kClipboardTextUnits) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ReadTextOf3MiBThroughIncr)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecordIntoFullHistory(benchmark::State& state) {
  TempFolder folder;
  std::vector<ClipItem> items;
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::size_t length = count == 100 ? 20000 : 200;
  for (std::size_t i = 0; i < count; ++i) {
    items.push_back(ClipItem{"c" + std::to_string(i), std::string(length - 8, 'h') + std::to_string(10000000 + i), 1,
                             i % 2 == 0});
  }
  ClipboardStore store(folder / "clipboard.json", items);
  std::size_t delivered = 0;
  store.set_hook([&](const ClipList& list) {
    const std::string event = clip_list_to_json(list);  // the event's payload
    delivered += event.size();
  });
  std::uint64_t now = 1000;
  for (auto _ : state) {
    (void)store.record(std::string(length - 8, 'n') + std::to_string(now), now);
    ++now;
  }
  state.counters["event_bytes"] = static_cast<double>(delivered) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RecordIntoFullHistory)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pivra

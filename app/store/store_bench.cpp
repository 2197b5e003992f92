#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/store/activity_store.h"

namespace pivra {
namespace {

ActivityInput bench_input(int n) {
  ActivityInput in;
  in.id = "bench-" + std::to_string(n);
  in.source = "bench";
  in.title = "Building pivra";
  in.subtitle = "step 12 of 40";
  in.icon = "builtin:terminal";
  in.template_ = ActivityTemplate::progress;
  in.progress = 0.3;
  in.actions = std::vector<Action>{make_action("stop", "Stop", true)};
  return in;
}

void fill(ActivityStore& store, int count) {
  for (int i = 0; i < count; ++i) (void)store.upsert(bench_input(i), false);
}

void install_hook(ActivityStore& store) {
  store.set_change_hook([](const std::vector<Activity>& list) { benchmark::DoNotOptimize(list.data()); });
}

// One upsert with everything it publishes: the event to every subscriber,
// the sorted list to the change hook and the wake-up. The subscribers do not
// read, as receivers parked between two events do.
void BM_UpsertWithPublish(benchmark::State& state) {
  ActivityStore store;
  install_hook(store);
  fill(store, 16);
  std::vector<BroadcastReceiver<ServerEvent>> receivers;
  for (int i = 0; i < state.range(0); ++i) receivers.push_back(store.subscribe());
  int n = 0;
  for (auto _ : state) {
    auto written = store.upsert(bench_input(n++ % 16), false);
    benchmark::DoNotOptimize(written);
  }
}
BENCHMARK(BM_UpsertWithPublish)->ArgName("subscribers")->Arg(0)->Arg(1)->Arg(64);

// As above, but every subscriber waits with a readiness callback that takes
// the event and waits again, so each upsert also runs 64 callbacks that
// copy the event out.
void BM_UpsertWithWaitingSubscribers(benchmark::State& state) {
  ActivityStore store;
  install_hook(store);
  fill(store, 16);
  struct Waiter {
    BroadcastReceiver<ServerEvent> receiver;
    std::function<void()> arm;
  };
  std::vector<std::unique_ptr<Waiter>> waiters;
  for (int i = 0; i < state.range(0); ++i) {
    auto w = std::make_unique<Waiter>(Waiter{store.subscribe(), {}});
    Waiter* self = w.get();
    w->arm = [self] {
      self->receiver.on_ready([self] {
        auto got = self->receiver.try_recv();
        benchmark::DoNotOptimize(got);
        self->arm();
      });
    };
    w->arm();
    waiters.push_back(std::move(w));
  }
  int n = 0;
  for (auto _ : state) {
    auto written = store.upsert(bench_input(n++ % 16), false);
    benchmark::DoNotOptimize(written);
  }
}
BENCHMARK(BM_UpsertWithWaitingSubscribers)->ArgName("subscribers")->Arg(1)->Arg(64);

void BM_ListFull(benchmark::State& state) {
  ActivityStore store;
  fill(store, static_cast<int>(kStoreCapacity));
  for (auto _ : state) {
    auto list = store.list();
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_ListFull);

} // namespace
} // namespace pivra

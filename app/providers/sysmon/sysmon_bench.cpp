// One full sample of this machine: the cache always stale, so every call
// reads the processor, memory and network figures, scans the disks and reads
// the GPU.
#include <benchmark/benchmark.h>

#include "app/providers/sysmon/proc_readings.h"
#include "app/providers/sysmon/sys_monitor.h"

namespace pivra {
namespace {

void BM_FullSample(benchmark::State& state) {
  auto now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
  SysMonitor monitor(std::make_unique<ProcReadings>(system_roots()), [&now] {
    now += std::chrono::seconds(20);  // past the cache and the disk scan period
    return now;
  });
  for (auto _ : state) benchmark::DoNotOptimize(monitor.sample(true));
}
BENCHMARK(BM_FullSample)->Unit(benchmark::kMicrosecond);

void BM_CachedSample(benchmark::State& state) {
  SysMonitor monitor(std::make_unique<ProcReadings>(system_roots()));
  for (auto _ : state) benchmark::DoNotOptimize(monitor.sample(true));
}
BENCHMARK(BM_CachedSample);

} // namespace
} // namespace pivra

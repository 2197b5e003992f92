/*
 * Turns cumulative counters and current figures into one sample, under a mutex that covers the
 * whole pass. A call first notes any wish for the GPU, then either returns the cached sample or
 * takes a full one, which becomes the new cache. The processor and network helpers each keep the
 * last counters they read as the baseline for the next difference.
 */
#include "app/providers/sysmon/sys_monitor.h"

#include <algorithm>
#include <utility>

namespace pivra {

std::optional<DiskUsage> fullest_disk(const std::vector<DiskSpace>& disks) {
  const DiskSpace* best = nullptr;
  for (const DiskSpace& disk : disks) {
    // A zero total would make both cross products 0 and so replace the best disk found so far.
    if (disk.total == 0) continue;
    // used/total against best used/total without rounding: cross products.
    if (best != nullptr && static_cast<unsigned __int128>(disk.used) * best->total <
                               static_cast<unsigned __int128>(best->used) * disk.total) {
      continue;
    }
    // Equal shares land here: 800/1000 against 400/500 compares 400000 with 400000, which is not
    // less, so the later disk wins.
    best = &disk;
  }
  if (best == nullptr) return std::nullopt;
  return DiskUsage{best->name, std::min(best->used, best->total), best->total};
}

SysMonitor::SysMonitor(std::unique_ptr<SystemReadings> readings, MonotonicClock clock)
    : readings_(std::move(readings)), clock_(std::move(clock)) {}

SysmonSample SysMonitor::sample(bool gpu) {
  std::lock_guard lock(mutex_);
  const Time now = clock_();
  // Must come before the cache check, so that a call answered from the cache still keeps the GPU
  // readings going.
  if (gpu) gpu_wanted_at_ = now;
  if (sampled_at_ && now - *sampled_at_ < kSysmonCacheAge) return cached_;

  SysmonSample sample;
  // Carries the last scan's disk over the passes that do not scan.
  sample.disk = cached_.disk;
  sample.cpu = read_cpu();
  if (std::optional<MemoryFigures> memory = readings_->memory()) {
    sample.mem_total = memory->total;
    sample.mem_used = memory->total > memory->available ? memory->total - memory->available : 0;
  }
  read_network(now, sample);
  if (!disk_scanned_at_ || now - *disk_scanned_at_ >= kSysmonDiskScanPeriod) {
    sample.disk = fullest_disk(readings_->disks());
    disk_scanned_at_ = now;
  }
  if (gpu_wanted_at_ && now - *gpu_wanted_at_ < kSysmonGpuKeepAlive) {
    sample.gpu = readings_->gpu_busy();
    if (sample.gpu) sample.gpu = std::clamp(*sample.gpu, 0.0f, 100.0f);
  }
  cached_ = sample;
  sampled_at_ = now;
  return sample;
}

std::optional<float> SysMonitor::read_cpu() {
  std::optional<CpuTimes> times = readings_->cpu_times();
  if (!times) return std::nullopt;
  // Replaced before the checks, so counters that went back become the baseline and the next pass
  // has a load again.
  std::optional<CpuTimes> previous = std::exchange(previous_cpu_, times);
  if (!previous || times->idle < previous->idle || times->kernel < previous->kernel ||
      times->user < previous->user) {
    return std::nullopt;
  }
  // kernel already includes idle, so idle is not added. With kernel up 300, user up 100 and idle
  // up 100, 300 of 400 ticks were busy: 75 %.
  const std::uint64_t total = (times->kernel - previous->kernel) + (times->user - previous->user);
  if (total == 0) return std::nullopt;
  const std::uint64_t idle = times->idle - previous->idle;
  const std::uint64_t busy = total > idle ? total - idle : 0;
  return std::min(100.0f, static_cast<float>(static_cast<double>(busy) * 100.0 / static_cast<double>(total)));
}

void SysMonitor::read_network(Time now, SysmonSample& sample) {
  std::optional<NetTotals> totals = readings_->network();
  // A failed read keeps the old baseline and its time, so the next rate is averaged over the
  // longer gap.
  if (!totals) return;
  if (previous_net_) {
    const double elapsed = now > previous_net_at_ ? std::chrono::duration<double>(now - previous_net_at_).count() : 0.0;
    if (elapsed <= 0) {
      sample.net_down = 0.0;
      sample.net_up = 0.0;
    } else {
      // A counter that went back (an interface gone or reset) gives 0 for this pass.
      auto rate = [elapsed](std::uint64_t current, std::uint64_t before) {
        return current > before ? static_cast<double>(current - before) / elapsed : 0.0;
      };
      sample.net_down = rate(totals->received, previous_net_->received);
      sample.net_up = rate(totals->sent, previous_net_->sent);
    }
  }
  previous_net_ = totals;
  previous_net_at_ = now;
}

} // namespace pivra

#pragma once
// The system monitor's state, shared by every sysmon_sample call: the last
// sample and the counters its rates are taken against. The figures are
// rates over the time between two full samples, so the first one has no
// processor or network figure. Callers within 0.9 s of the last full sample
// get that sample again; the disks are scanned at most every 15 s; the GPU
// is read only while a caller has asked for it within the last 10 s.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/providers/sysmon/sysmon_sample.h"
#include "app/providers/sysmon/system_readings.h"

namespace pivra {

inline constexpr std::chrono::milliseconds kSysmonCacheAge{900};
inline constexpr std::chrono::seconds kSysmonDiskScanPeriod{15};
inline constexpr std::chrono::seconds kSysmonGpuKeepAlive{10};

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// The fullest disk (highest used share); of equal shares the later one.
std::optional<DiskUsage> fullest_disk(const std::vector<DiskSpace>& disks);

class SysMonitor {
 public:
  explicit SysMonitor(std::unique_ptr<SystemReadings> readings, MonotonicClock clock = std::chrono::steady_clock::now);

  // Never fails; calls are serialised.
  SysmonSample sample(bool gpu);

 private:
  using Time = std::chrono::steady_clock::time_point;

  std::optional<float> read_cpu();
  void read_network(Time now, SysmonSample& sample);

  std::mutex mutex_;
  std::unique_ptr<SystemReadings> readings_;
  MonotonicClock clock_;
  SysmonSample cached_;
  std::optional<Time> sampled_at_;
  std::optional<CpuTimes> previous_cpu_;
  std::optional<NetTotals> previous_net_;
  Time previous_net_at_{};
  std::optional<Time> disk_scanned_at_;
  std::optional<Time> gpu_wanted_at_;
};

// The command's body.
inline SysmonSample take_sysmon_sample(SysMonitor& monitor, bool gpu) { return monitor.sample(gpu); }

} // namespace pivra

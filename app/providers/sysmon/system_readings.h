#pragma once
// What the system monitor reads from the machine, one call per figure, as
// cumulative counters and current figures; the monitor turns them into
// rates. ProcReadings (proc_readings.h) reads Linux's /proc, /sys and
// statvfs; tests give their own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pivra {

// Processor time since boot in the kernel's ticks, summed over every
// processor. kernel includes idle, as the monitor's arithmetic expects.
struct CpuTimes {
  std::uint64_t idle = 0;
  std::uint64_t kernel = 0;
  std::uint64_t user = 0;
  bool operator==(const CpuTimes&) const = default;
};

struct MemoryFigures {
  std::uint64_t total = 0;      // bytes
  std::uint64_t available = 0;  // bytes
  bool operator==(const MemoryFigures&) const = default;
};

// Bytes received and sent since boot over the machine's real interfaces.
struct NetTotals {
  std::uint64_t received = 0;
  std::uint64_t sent = 0;
  bool operator==(const NetTotals&) const = default;
};

// One mounted fixed disk.
struct DiskSpace {
  std::string name;  // its mount point
  std::uint64_t used = 0;
  std::uint64_t total = 0;
  bool operator==(const DiskSpace&) const = default;
};

class SystemReadings {
 public:
  virtual ~SystemReadings() = default;
  virtual std::optional<CpuTimes> cpu_times() = 0;
  virtual std::optional<MemoryFigures> memory() = 0;
  virtual std::optional<NetTotals> network() = 0;
  // Every mounted fixed disk in mount order.
  virtual std::vector<DiskSpace> disks() = 0;
  // Load of the busiest GPU in percent, when a driver reports one.
  virtual std::optional<float> gpu_busy() = 0;
};

} // namespace pivra

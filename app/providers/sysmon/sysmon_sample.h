#pragma once
// One answer of sysmon_sample: processor load, memory, network throughput,
// the fullest disk and GPU load. A figure that could not be measured is
// empty (null in JSON), memory excepted, which is then 0.

#include <cstdint>
#include <optional>
#include <string>

namespace pivra {

class JsonWriter;

struct DiskUsage {
  std::string name;  // the mount point
  std::uint64_t used = 0;
  std::uint64_t total = 0;
  bool operator==(const DiskUsage&) const = default;
};

struct SysmonSample {
  std::optional<float> cpu;  // percent, 0 to 100
  std::uint64_t mem_used = 0;
  std::uint64_t mem_total = 0;
  std::optional<float> gpu;  // percent of the busiest GPU, 0 to 100
  std::optional<double> net_down;  // bytes per second
  std::optional<double> net_up;
  std::optional<DiskUsage> disk;
  bool operator==(const SysmonSample&) const = default;
};

// The value of a "disk" key: {"name","used","total"} or null.
void write_disk_usage(JsonWriter& writer, const std::optional<DiskUsage>& disk);

// {"cpu","mem_used","mem_total","gpu","net_down","net_up","disk"} in this order.
std::string write_sysmon_sample(const SysmonSample& sample);

} // namespace pivra

#pragma once
// The system monitor's readings on Linux:
// - processor: the "cpu" line of /proc/stat (idle counts iowait too);
// - memory: MemTotal and MemAvailable of /proc/meminfo (used is total less
//   available, as free(1) counts it);
// - network: /proc/net/dev summed over the interfaces that have a device
//   under /sys/class/net, are up and are not loopback;
// - disks: the block devices of /proc/self/mounts that are not removable,
//   each device once (its first mount), measured with statvfs on its mount
//   point; read-only image file systems, always full, are left out. Only
//   block devices are measured, so a network mount is never asked;
// - GPU: the highest gpu_busy_percent under /sys/class/drm/card*/device
//   (drivers that report one: amdgpu).
// The roots move for tests; PIVRA_TEST_SYS_ROOT moves /sys in the program.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/providers/sysmon/system_readings.h"
#include "core/base/data_dir.h"

namespace pivra {

struct SpaceFigures {
  std::uint64_t used = 0;
  std::uint64_t total = 0;
};

struct ProcRoots {
  std::filesystem::path proc = "/proc";
  std::filesystem::path sys = "/sys";
  // The device number of a block device path ("/dev/sda1"), or none.
  std::function<std::optional<dev_t>(const std::string& device)> block_device;
  // statvfs of a mount point: used = (f_blocks - f_bfree) x f_frsize.
  std::function<std::optional<SpaceFigures>(const std::string& mount_point)> space;
};

// The machine's own roots, /sys moved by PIVRA_TEST_SYS_ROOT.
ProcRoots system_roots(const EnvLookup& env = process_env);

class ProcReadings : public SystemReadings {
 public:
  explicit ProcReadings(ProcRoots roots);

  std::optional<CpuTimes> cpu_times() override;
  std::optional<MemoryFigures> memory() override;
  std::optional<NetTotals> network() override;
  std::vector<DiskSpace> disks() override;
  std::optional<float> gpu_busy() override;

 private:
  bool counts_interface(const std::string& name) const;
  bool is_removable(dev_t device) const;

  ProcRoots roots_;
};

} // namespace pivra

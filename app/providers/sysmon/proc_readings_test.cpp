/*
 * Runs ProcReadings over a fixture copy of /proc and /sys, with device numbers and file system
 * sizes answered from in-memory maps, then over the machine the tests run on. The fake lookups log
 * each path they are given, so the disk test can check which paths were touched as well as which
 * disks came back. The last test hands mount text straight to parse_mounts.
 */
#include "app/providers/sysmon/proc_readings.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/sysmacros.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/providers/sysmon/mount_table.h"

namespace pivra {
namespace {

const std::filesystem::path kMachine = std::filesystem::path(PIVRA_SOURCE_DIR) / "app/providers/sysmon/testdata/machine";

// The fixture machine's block devices and file systems; records what was asked.
struct FixtureDisks {
  // A path missing from this map answers none, as one that is not a block device would.
  std::map<std::string, dev_t> devices = {
      {"/dev/sda1", makedev(8, 1)}, {"/dev/nvme0n1", makedev(259, 0)}, {"/dev/sdb1", makedev(8, 17)},
      {"/dev/loop3", makedev(7, 3)}};
  std::map<std::string, SpaceFigures> spaces = {
      {"/", {80, 100}}, {"/mnt/My Games", {40, 50}}, {"/srv/bound", {1, 1}}, {"/media/stick", {9, 10}},
      {"/snap/core/1", {5, 5}}};
  std::vector<std::string> asked_devices;
  std::vector<std::string> asked_spaces;

  // Both lambdas capture this, so the FixtureDisks must outlive the ProcReadings built from it;
  // the tests declare disks first, which destroys it last.
  ProcRoots roots() {
    ProcRoots roots{kMachine / "proc", kMachine / "sys", {}, {}};
    roots.block_device = [this](const std::string& device) -> std::optional<dev_t> {
      asked_devices.push_back(device);
      auto found = devices.find(device);
      if (found == devices.end()) return std::nullopt;
      return found->second;
    };
    roots.space = [this](const std::string& mount_point) -> std::optional<SpaceFigures> {
      asked_spaces.push_back(mount_point);
      auto found = spaces.find(mount_point);
      if (found == spaces.end()) return std::nullopt;
      return found->second;
    };
    return roots;
  }
};

TEST(ProcReadings, ReadsTheFixtureMachinesProcessorMemoryAndGpu) {
  FixtureDisks disks;
  // The sums below come to idle 3722, kernel 4352 and user 5061, so kernel + user counts idle time
  // once.
  ProcReadings readings(disks.roots());
  // idle takes iowait; kernel is system + irq + softirq + steal + idle; user is user + nice.
  EXPECT_EQ(readings.cpu_times(), (CpuTimes{3699 + 23, 584 + 0 + 39 + 7 + 3722, 4705 + 356}));
  // The fixture's figures are in units of 1024 bytes, the reading is in bytes.
  EXPECT_EQ(readings.memory(), (MemoryFigures{16318480ull * 1024, 9487320ull * 1024}));
  // card1 is the busiest card; the connector card0-DP-1 is no card.
  EXPECT_EQ(readings.gpu_busy(), 64.0f);
}

TEST(ProcReadings, CountsOnlyInterfacesWithADeviceThatAreUpAndNotLoopback) {
  FixtureDisks disks;
  ProcReadings readings(disks.roots());
  // eth0 and usb0; not lo (loopback, no device), wlan0 (down) or docker0 (no device).
  EXPECT_EQ(readings.network(), (NetTotals{1200000000ull + 1000, 34000000ull + 2000}));
}

TEST(ProcReadings, MeasuresEachFixedBlockDeviceOnceByItsMountPoint) {
  FixtureDisks disks;
  ProcReadings readings(disks.roots());
  EXPECT_EQ(readings.disks(), (std::vector<DiskSpace>{{"/", 80, 100}, {"/mnt/My Games", 40, 50}}));
  // Only paths under /dev are looked at; network mounts are never asked, and
  // neither are a second mount of a device, a removable stick or an image.
  EXPECT_EQ(disks.asked_devices, (std::vector<std::string>{"/dev/sda1", "/dev/nvme0n1", "/dev/sda1", "/dev/sdb1"}));
  // The skipped mounts have sizes in the map too, so their absence here proves they were filtered
  // out before the size lookup, not dropped because it failed.
  EXPECT_EQ(disks.asked_spaces, (std::vector<std::string>{"/", "/mnt/My Games"}));
}

TEST(ProcReadings, MissingFilesLeaveTheirFiguresEmpty) {
  // Both functions are empty and would throw if called, so disks() has to return without a lookup
  // when there is no mount table.
  ProcReadings readings(ProcRoots{"/nonexistent/proc", "/nonexistent/sys", {}, {}});
  EXPECT_EQ(readings.cpu_times(), std::nullopt);
  EXPECT_EQ(readings.memory(), std::nullopt);
  EXPECT_EQ(readings.network(), std::nullopt);
  EXPECT_TRUE(readings.disks().empty());
  EXPECT_EQ(readings.gpu_busy(), std::nullopt);
}

TEST(ProcReadings, OnThisMachineAgreesWithTheSystemsOwnCalls) {
  // The lookup finds no variable, so a PIVRA_TEST_SYS_ROOT set in the environment cannot move /sys
  // here.
  ProcReadings readings(system_roots([](const char*) { return std::nullopt; }));
  struct sysinfo info {};
  ASSERT_EQ(::sysinfo(&info), 0);
  std::optional<MemoryFigures> memory = readings.memory();
  ASSERT_TRUE(memory);
  EXPECT_EQ(memory->total, static_cast<std::uint64_t>(info.totalram) * info.mem_unit);
  EXPECT_LE(memory->available, memory->total);

  std::optional<CpuTimes> first = readings.cpu_times();
  std::optional<CpuTimes> second = readings.cpu_times();
  ASSERT_TRUE(first && second);
  EXPECT_GE(second->kernel, first->kernel);
  EXPECT_GE(second->kernel, second->idle);
  EXPECT_TRUE(readings.network());

  // Only the total is compared, since the used space can change between the two statvfs calls.
  for (const DiskSpace& disk : readings.disks()) {
    struct statvfs space {};
    ASSERT_EQ(::statvfs(disk.name.c_str(), &space), 0) << disk.name;
    EXPECT_EQ(disk.total, static_cast<std::uint64_t>(space.f_blocks) * space.f_frsize) << disk.name;
  }
}

TEST(MountTable, UnescapesFieldsAndSkipsShortLines) {
  // Three octal digits make an escape: \040 is a space, \011 a tab, \134 a backslash. The
  // two-digit \04 stays as written, and the last line counts without a newline.
  EXPECT_EQ(parse_mounts("/dev/sda2 /home/a\\040b\\011c\\134d ext4 rw 0 0\n"
                         "broken-line\n"
                         "\n"
                         "/dev/sdc1 /mnt/x\\04 vfat rw 0 0"),
            (std::vector<MountEntry>{{"/dev/sda2", "/home/a b\tc\\d", "ext4"}, {"/dev/sdc1", "/mnt/x\\04", "vfat"}}));
}

} // namespace
} // namespace pivra

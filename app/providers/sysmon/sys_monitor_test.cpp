/*
 * Drives SysMonitor with a hand-set clock and figures that a test changes between calls, so each
 * rate and time limit can be checked exactly. Read counters show whether an answer came from the
 * cache or from a new reading. The remaining tests cover fullest_disk and the JSON text of a
 * sample on their own.
 */
#include "app/providers/sysmon/sys_monitor.h"

#include <gtest/gtest.h>

#include "app/providers/sysmon/sysmon_sample.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::steady_clock::time_point;

// Readings the test sets; counts how often each was taken.
struct Figures {
  std::optional<CpuTimes> cpu;
  std::optional<MemoryFigures> memory;
  std::optional<NetTotals> net;
  std::vector<DiskSpace> disks;
  std::optional<float> gpu;
  // Counts processor reads only; a full sample makes exactly one, so this is also the number of
  // full samples.
  int reads = 0;
  int disk_scans = 0;
  int gpu_reads = 0;
};

class FakeReadings : public SystemReadings {
 public:
  explicit FakeReadings(Figures& figures) : f_(figures) {}
  std::optional<CpuTimes> cpu_times() override {
    ++f_.reads;
    return f_.cpu;
  }
  std::optional<MemoryFigures> memory() override { return f_.memory; }
  std::optional<NetTotals> network() override { return f_.net; }
  std::vector<DiskSpace> disks() override {
    ++f_.disk_scans;
    return f_.disks;
  }
  std::optional<float> gpu_busy() override {
    ++f_.gpu_reads;
    return f_.gpu;
  }

 private:
  // A reference, so figures changed after the monitor was built show up in its next reading.
  Figures& f_;
};

// The monitor holds a reference to figures and its clock captures this, so figures and now are
// declared before it and the fixture must stay where it was built.
struct MonitorFixture {
  Figures figures;
  Time now = Time() + 1000s;
  SysMonitor monitor{std::make_unique<FakeReadings>(figures), [this] { return now; }};
};

TEST(SysMonitor, TakesRatesBetweenFullSamplesAndAnswersFromTheCacheInBetween) {
  MonitorFixture m;
  m.figures.cpu = CpuTimes{1000, 3000, 1000};
  m.figures.memory = MemoryFigures{8000, 3000};
  m.figures.net = NetTotals{10'000, 2'000};
  SysmonSample first = m.monitor.sample(false);
  // Nothing to compare the first sample with.
  EXPECT_EQ(first.cpu, std::nullopt);
  EXPECT_EQ(first.net_down, std::nullopt);
  EXPECT_EQ(first.net_up, std::nullopt);
  EXPECT_EQ(first.mem_used, 5000u);
  EXPECT_EQ(first.mem_total, 8000u);

  m.figures.cpu = CpuTimes{1100, 3300, 1100};  // 400 ticks, 100 of them idle
  m.figures.net = NetTotals{14'000, 3'000};
  m.now += 500ms;
  // The new counters are already set, but 500 ms is within the cache age, so they are not read.
  EXPECT_EQ(m.monitor.sample(false), first);
  EXPECT_EQ(m.figures.reads, 1);

  m.now += 1500ms;  // two seconds after the first full sample
  SysmonSample second = m.monitor.sample(false);
  EXPECT_EQ(m.figures.reads, 2);
  EXPECT_EQ(second.cpu, 75.0f);
  // 4000 bytes over 2 s; the cached call in between did not move the baseline.
  EXPECT_EQ(second.net_down, 2000.0);
  EXPECT_EQ(second.net_up, 500.0);
}

TEST(SysMonitor, CountersThatGoBackGiveNoLoadAndNoThroughputForOnePass) {
  MonitorFixture m;
  m.figures.cpu = CpuTimes{1000, 3000, 1000};
  m.figures.net = NetTotals{10'000, 2'000};
  m.monitor.sample(false);

  m.figures.cpu = CpuTimes{900, 3100, 1100};  // idle went back
  m.figures.net = NetTotals{500, 2'500};       // received was reset
  m.now += 1s;
  SysmonSample reset = m.monitor.sample(false);
  // One counter going back is enough to drop the load, although kernel and user both rose.
  EXPECT_EQ(reset.cpu, std::nullopt);
  EXPECT_EQ(reset.net_down, 0.0);
  // Each direction is judged on its own: sent rose by 500 in 1 s while received fell.
  EXPECT_EQ(reset.net_up, 500.0);

  m.figures.cpu = CpuTimes{1000, 3200, 1200};  // 200 ticks, 100 of them idle
  m.now += 1s;
  // Measured against the counters of the reset pass, not the higher idle before it.
  EXPECT_EQ(m.monitor.sample(false).cpu, 50.0f);
}

TEST(SysMonitor, UnreadableFiguresStayEmptyAndMemoryIsZero) {
  MonitorFixture m;
  m.monitor.sample(false);
  m.now += 1s;
  SysmonSample sample = m.monitor.sample(true);
  EXPECT_EQ(write_sysmon_sample(sample),
            R"({"cpu":null,"mem_used":0,"mem_total":0,"gpu":null,"net_down":null,"net_up":null,"disk":null})");
}

TEST(SysMonitor, PicksTheFullestDiskAndRescansOnlyEveryFifteenSeconds) {
  MonitorFixture m;
  // Both 80 % full: the later one wins.
  m.figures.disks = {{"/", 400, 500}, {"/data", 800, 1000}, {"/boot", 1, 10}};
  EXPECT_EQ(m.monitor.sample(false).disk, (DiskUsage{"/data", 800, 1000}));

  m.figures.disks = {{"/", 400, 500}};
  // Past the cache age but short of the scan period, so a full sample keeps the old disk.
  m.now += 14s;
  EXPECT_EQ(m.monitor.sample(false).disk, (DiskUsage{"/data", 800, 1000}));
  // Exactly 15 s after the first scan, which is enough for a new one.
  m.now += 1s;
  EXPECT_EQ(m.monitor.sample(false).disk, (DiskUsage{"/", 400, 500}));
  EXPECT_EQ(m.figures.disk_scans, 2);

  // A scan that finds nothing clears the disk instead of keeping the last one.
  m.figures.disks = {};
  m.now += 15s;
  EXPECT_EQ(m.monitor.sample(false).disk, std::nullopt);
}

TEST(SysMonitor, ReadsTheGpuWhileAskedForWithinTenSeconds) {
  MonitorFixture m;
  m.figures.gpu = 42.0f;
  EXPECT_EQ(m.monitor.sample(false).gpu, std::nullopt);
  EXPECT_EQ(m.figures.gpu_reads, 0);

  m.now += 1s;
  EXPECT_EQ(m.monitor.sample(true).gpu, 42.0f);
  m.now += 9s;  // not asked for again, but still within ten seconds
  EXPECT_EQ(m.monitor.sample(false).gpu, 42.0f);
  // Now exactly ten seconds after the request, which is already too late.
  m.now += 1s;
  EXPECT_EQ(m.monitor.sample(false).gpu, std::nullopt);
  EXPECT_EQ(m.figures.gpu_reads, 2);

  // A cached answer still counts as asking.
  m.now += 1s;
  m.monitor.sample(false);
  m.now += 500ms;
  // Answered from the sample taken 500 ms earlier. The full sample 9 s later reads the GPU only
  // because this request was noted; the previous one is 20.5 s old by then.
  m.monitor.sample(true);
  m.now += 9s;
  EXPECT_EQ(m.monitor.sample(false).gpu, 42.0f);
}

TEST(FullestDisk, ComparesSharesExactlyAndSkipsEmptyDisks) {
  // Near 2^62 doubles are hundreds apart, so big - 1 and big - 2 both round to big. The cross
  // products need about 124 bits.
  const std::uint64_t big = 1ull << 62;
  struct Case {
    std::vector<DiskSpace> disks;
    std::optional<std::string> fullest;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{{"/zero", 0, 0}}, std::nullopt},
      // Shares a double cannot tell apart.
      {{{"/a", big - 1, big}, {"/b", big - 2, big}}, "/a"},
      {{{"/a", 1, 3}, {"/b", 2, 6}}, "/b"},
      {{{"/a", 2, 3}, {"/b", 1, 3}}, "/a"},
  };
  for (const Case& c : cases) {
    std::optional<DiskUsage> disk = fullest_disk(c.disks);
    EXPECT_EQ(disk ? std::optional(disk->name) : std::nullopt, c.fullest);
  }
}

TEST(SysmonSample, WritesItsKeysInOrderWithShortestNumbers) {
  // Values with exact binary fractions, so the expected text does not depend on rounding; 0.0 must
  // keep its decimal point.
  SysmonSample sample{12.5f, 5000, 8000, 3.25f, 1536.5, 0.0, DiskUsage{"/mnt/My Games", 40, 50}};
  EXPECT_EQ(write_sysmon_sample(sample),
            R"({"cpu":12.5,"mem_used":5000,"mem_total":8000,"gpu":3.25,"net_down":1536.5,"net_up":0.0,)"
            R"("disk":{"name":"/mnt/My Games","used":40,"total":50}})");
}

} // namespace
} // namespace pivra

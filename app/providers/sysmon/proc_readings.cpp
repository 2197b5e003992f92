/*
 * Takes system readings from text files under a proc and a sys root: processor times, memory,
 * network totals, disk space and graphics load. Each reading opens its files anew and keeps
 * nothing for the next, so processor times and network totals are running counts that a caller
 * must compare across two readings to get a rate. A reading whose source cannot be read gives
 * nullopt, or an empty list for disks. The roots and the two device queries can be replaced, so
 * the parsing can run on prepared folders.
 */
#include "app/providers/sysmon/proc_readings.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "app/providers/sysmon/mount_table.h"
#include "core/base/read_file.h"

namespace pivra {
namespace {

constexpr std::size_t kProcFileLimit = 4 * 1024 * 1024;
constexpr std::string_view kLoopbackType = "772";  // ARPHRD_LOOPBACK

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
  Result<std::string, FileReadError> text = read_whole_file(path, kProcFileLimit);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::string_view trim_line(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// The whole numbers of a line, in order; stops at the first word that is not one.
std::vector<std::uint64_t> numbers_of(std::string_view text) {
  std::vector<std::uint64_t> numbers;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (at == text.size()) break;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    // A number must end at a blank or at the end of the text: "12 34x 5" gives just 12. A value
    // too large for 64 bits also ends the list.
    if (error != std::errc() || (end != text.data() + text.size() && *end != ' ' && *end != '\t')) break;
    numbers.push_back(value);
    at = static_cast<std::size_t>(end - text.data());
  }
  return numbers;
}

// Calls `line` for every line of `text`.
template <class F>
void for_each_line(std::string_view text, F&& line) {
  // A newline at the very end adds no empty last line, while an empty line in the middle is passed
  // on. The callback cannot stop the walk; returning from it only moves on to the next line.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    line(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// Accepts card0 but not a connector's folder such as card0-HDMI-A-1, nor a bare "card".
bool is_card_name(std::string_view name) {
  if (name.size() <= 4 || name.substr(0, 4) != "card") return false;
  return std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_image_file_system(std::string_view type) {
  return type == "squashfs" || type == "iso9660" || type == "erofs" || type == "cramfs";
}

std::optional<dev_t> stat_block_device(const std::string& device) {
  struct stat info {};
  if (::stat(device.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return std::nullopt;
  // st_rdev is the number of the device the node stands for; st_dev would be that of the file
  // system holding the node.
  return info.st_rdev;
}

std::optional<SpaceFigures> statvfs_space(const std::string& mount_point) {
  struct statvfs info {};
  if (::statvfs(mount_point.c_str(), &info) != 0) return std::nullopt;
  const std::uint64_t blocks = info.f_blocks;
  // Bounds the free count so that the unsigned subtraction below cannot wrap.
  const std::uint64_t free_blocks = std::min<std::uint64_t>(info.f_bfree, blocks);
  // Blocks reserved for root count as free here. With 1000 blocks, 400 of them free, and a
  // fragment size of 4096, used is 600 * 4096 = 2457600 bytes.
  return SpaceFigures{(blocks - free_blocks) * info.f_frsize, blocks * info.f_frsize};
}

} // namespace

ProcRoots system_roots(const EnvLookup& env) {
  ProcRoots roots;
  // Only the sys root can be moved this way; an unset or empty variable leaves the default.
  if (std::optional<std::string> sys = env("PIVRA_TEST_SYS_ROOT"); sys && !sys->empty()) roots.sys = *sys;
  return roots;
}

ProcReadings::ProcReadings(ProcRoots roots) : roots_(std::move(roots)) {
  // An empty function is filled with the real query, so disks() can call both without checking.
  if (!roots_.block_device) roots_.block_device = stat_block_device;
  if (!roots_.space) roots_.space = statvfs_space;
}

std::optional<CpuTimes> ProcReadings::cpu_times() {
  std::optional<std::string> stat = read_small_file(roots_.proc / "stat");
  if (!stat) return std::nullopt;
  std::string_view first(*stat);
  first = first.substr(0, first.find('\n'));
  // The blank after "cpu" keeps the line of a single processor, such as cpu0, from being taken for
  // the total.
  if (first.substr(0, 4) != "cpu " && first.substr(0, 4) != "cpu\t") return std::nullopt;
  std::vector<std::uint64_t> n = numbers_of(first.substr(4));
  // Idle is the fourth count, so a shorter line is useless; later counts that are absent become 0
  // in the resize.
  if (n.size() < 4) return std::nullopt;
  n.resize(std::max<std::size_t>(n.size(), 8));
  // user nice system idle iowait irq softirq steal; guest time is already in user.
  const std::uint64_t idle = n[3] + n[4];
  // The second figure contains idle as well. Counts of 100 5 50 800 20 1 4 0 give 820, 875 and
  // 105, so busy time is 875 + 105 - 820 = 160.
  return CpuTimes{idle, n[2] + n[5] + n[6] + n[7] + idle, n[0] + n[1]};
}

std::optional<MemoryFigures> ProcReadings::memory() {
  std::optional<std::string> meminfo = read_small_file(roots_.proc / "meminfo");
  if (!meminfo) return std::nullopt;
  std::optional<std::uint64_t> total;
  std::optional<std::uint64_t> available;
  for_each_line(*meminfo, [&](std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view key = line.substr(0, colon);
    if (key != "MemTotal" && key != "MemAvailable") return;
    // Reading stops at the unit, so "16384 kB" gives one value, stored as 16777216 bytes.
    std::vector<std::uint64_t> value = numbers_of(line.substr(colon + 1));
    if (value.empty()) return;
    (key == "MemTotal" ? total : available) = value[0] * 1024;  // the file counts in KiB
  });
  if (!total || !available) return std::nullopt;
  return MemoryFigures{*total, *available};
}

bool ProcReadings::counts_interface(const std::string& name) const {
  // The name becomes part of a path, so one that could lead out of the net folder is refused
  // before a file is touched.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
  const std::filesystem::path folder = roots_.sys / "class" / "net" / name;
  std::error_code error;
  // Virtual interfaces such as bridges and tunnels have no device entry; counting them would add
  // traffic that a physical interface already carries.
  if (!std::filesystem::exists(folder / "device", error)) return false;
  std::optional<std::string> state = read_small_file(folder / "operstate");
  if (!state || trim_line(*state) != "up") return false;
  std::optional<std::string> type = read_small_file(folder / "type");
  return !type || trim_line(*type) != kLoopbackType;
}

std::optional<NetTotals> ProcReadings::network() {
  std::optional<std::string> dev = read_small_file(roots_.proc / "net" / "dev");
  if (!dev) return std::nullopt;
  NetTotals totals;
  for_each_line(*dev, [&](std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;  // the two heading lines
    std::vector<std::uint64_t> n = numbers_of(line.substr(colon + 1));
    // After the name, column 0 holds the bytes received and column 8 the bytes sent, so nine
    // numbers are needed.
    if (n.size() < 9) return;
    if (!counts_interface(std::string(trim_line(line.substr(0, colon))))) return;
    totals.received += n[0];
    totals.sent += n[8];
  });
  return totals;
}

bool ProcReadings::is_removable(dev_t device) const {
  // This entry is a link into the device tree. For a partition such as 8:1, the system follows the
  // link before it resolves "..", which therefore lands in the disk's own folder.
  const std::filesystem::path folder =
      roots_.sys / "dev" / "block" / fmt::format("{}:{}", major(device), minor(device));
  std::error_code error;
  // A partition is as removable as the disk it belongs to.
  const std::filesystem::path removable = std::filesystem::exists(folder / "partition", error)
                                              ? folder / ".." / "removable"
                                              : folder / "removable";
  std::optional<std::string> flag = read_small_file(removable);
  // A flag that cannot be read counts as not removable, so the disk stays listed.
  return flag && trim_line(*flag) == "1";
}

std::vector<DiskSpace> ProcReadings::disks() {
  std::vector<DiskSpace> disks;
  std::optional<std::string> mounts = read_small_file(roots_.proc / "self" / "mounts");
  if (!mounts) return disks;
  std::set<dev_t> seen;
  for (const MountEntry& mount : parse_mounts(*mounts)) {
    // The prefix test drops mounts such as proc and tmpfs before their device is looked up.
    if (mount.device.rfind("/dev/", 0) != 0 || is_image_file_system(mount.type)) continue;
    std::optional<dev_t> device = roots_.block_device(mount.device);
    // The first mount of a device number stands for it, so bind mounts do not list the same disk
    // twice. The removable check comes last because it reads files.
    if (!device || !seen.insert(*device).second || is_removable(*device)) continue;
    std::optional<SpaceFigures> space = roots_.space(mount.mount_point);
    if (!space || space->total == 0) continue;
    disks.push_back(DiskSpace{mount.mount_point, space->used, space->total});
  }
  return disks;
}

std::optional<float> ProcReadings::gpu_busy() {
  std::optional<float> busiest;
  std::error_code error;
  std::filesystem::directory_iterator cards(roots_.sys / "class" / "drm", error);
  if (error) return std::nullopt;
  for (const std::filesystem::directory_entry& card : cards) {
    if (!is_card_name(card.path().filename().native())) continue;
    std::optional<std::string> text = read_small_file(card.path() / "device" / "gpu_busy_percent");
    if (!text) continue;
    std::vector<std::uint64_t> value = numbers_of(trim_line(*text));
    if (value.empty()) continue;
    const float percent = static_cast<float>(std::min<std::uint64_t>(value[0], 100));
    // The highest load wins: cards at 30 and 75 give 75. Cards without a usable figure are passed
    // over, and if none has one the result stays nullopt.
    if (!busiest || percent > *busiest) busiest = percent;
  }
  return busiest;
}

} // namespace pivra

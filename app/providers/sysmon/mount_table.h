#pragma once
// The mount table as /proc/self/mounts writes it: one mount a line, the
// fields "device mount-point type options dump pass" separated by spaces,
// with space, tab, newline and backslash inside a field written as octal
// escapes (\040, \011, \012, \134).

#include <string>
#include <string_view>
#include <vector>

namespace pivra {

struct MountEntry {
  std::string device;
  std::string mount_point;
  std::string type;
  bool operator==(const MountEntry&) const = default;
};

// Lines with fewer than three fields are skipped.
std::vector<MountEntry> parse_mounts(std::string_view text);

} // namespace pivra

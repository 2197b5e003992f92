#pragma once
// The memo recorder's state as the pages see it, sent with the "memo" event
// and replied by the memo commands.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pivra {

inline constexpr std::string_view kMemoEvent = "memo";

struct MemoStatus {
  bool recording = false;
  std::optional<std::uint64_t> started_at;  // Unix ms; null while idle
  float level = 0;                          // the latest input level, 0 to 1
  std::uint64_t max_ms = 0;                 // the running recording's time limit
  bool operator==(const MemoStatus&) const = default;
};

// {"recording":..,"started_at":..,"level":..,"max_ms":..}; the level in its
// shortest form ("0.9", not 0.899999976...).
std::string memo_status_to_json(const MemoStatus& status);

} // namespace pivra

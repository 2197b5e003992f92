#pragma once
// Synced lyrics in the LRC text format: "[01:02.50]words", several time tags
// per line, an [offset:+500] tag that moves every line, word timings <..>
// inside the words. Pure functions; text that is not LRC yields no lines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pivra {

// One timed line; the text may be empty (an instrumental gap).
struct Line {
  std::uint64_t at_ms = 0;
  std::string text;
  bool operator==(const Line&) const = default;
};

// The inside of one time tag, "mm:ss", "mm:ss.xx" or "mm:ss:xx" (1 to 4
// digits of minutes, seconds below 60, a fraction of which the first three
// digits count), in milliseconds.
std::optional<std::uint64_t> lrc_time_tag(std::string_view tag);

// Every timed line, sorted by time (equal times keep their reading order).
// Hostile text cannot make the result grow without bound (a million tags
// before a long text): once the lines hold kMaxLrcBytes, counting their
// texts and kLrcLineCost for each, further lines are dropped.
std::vector<Line> lrc_lines(std::string_view text);

inline constexpr std::size_t kMaxLrcBytes = 64 * 1024 * 1024;
inline constexpr std::size_t kLrcLineCost = 48;

} // namespace pivra

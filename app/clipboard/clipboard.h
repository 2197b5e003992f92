#pragma once
// The system clipboard as one offer of named targets, each with its bytes
// ("UTF8_STRING", "image/png", "text/uri-list", ...). Any thread may call
// it; a read never takes longer than the clipboard's reply limit, whatever
// the owner sends and however many reads wait before it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace pivra {

struct ClipboardEntry {
  std::string target;
  std::string bytes;

  bool operator==(const ClipboardEntry&) const = default;
};

// Blocks over this size are never read into memory.
inline constexpr std::size_t kClipboardBlockLimit = 209'715'200;

// What a read does with data longer than its limit: keep the first bytes,
// or give nothing (decided before allocating when the owner announces the size).
enum class OverLimit { cut, refuse };

struct ReadLimit {
  std::size_t max_bytes = kClipboardBlockLimit;
  OverLimit over = OverLimit::refuse;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // Replaces the whole clipboard with these targets (the first of a repeated
  // target counts). An error is one sentence for the user.
  virtual Status offer(std::vector<ClipboardEntry> entries) = 0;

  // The targets the current owner offers; nothing when the clipboard is
  // empty, busy or unreachable.
  virtual std::optional<std::vector<std::string>> targets() = 0;

  // The bytes of one target; nothing when it is not offered, the owner does
  // not answer in time, answers with another type, or the data is over a
  // refusing limit.
  virtual std::optional<std::string> read(std::string_view target, ReadLimit limit = {}) = 0;

  // Counts changes of the clipboard's owner (ours included); only ever grows.
  virtual std::uint64_t sequence() = 0;

  // Counts the reads that gave nothing because the owner did not answer
  // within the limit (or too many reads were waiting); only ever grows.
  // A reader that compares it before and after can tell a silent owner
  // from an empty clipboard.
  virtual std::uint64_t unanswered_reads() = 0;

  // Calls `changed` after every change that sequence() counts, on any
  // thread; it must not block. A later call replaces it.
  virtual void on_change(std::function<void()> changed) = 0;

  // At exit: when a clipboard manager runs and the clipboard holds our
  // offer, lets the manager take a copy so the content outlives us. True
  // when the manager confirmed.
  virtual bool hand_over_to_manager() = 0;
};

} // namespace pivra

#pragma once
// The clipboard on X11: one thread with its own connection and a hidden
// window that serves our offers (TARGETS, TIMESTAMP, INCR for large data)
// and makes reads (ConvertSelection with a reply limit, INCR reception).
// XFixes owner-change notices count the sequence. Callers on any thread hand
// their requests to that thread and wait for its answer.

#include <chrono>
#include <memory>
#include <string>

#include "app/clipboard/clipboard.h"
#include "core/base/result.h"

namespace pivra {

struct X11ClipboardOptions {
  std::string display;  // empty: $DISPLAY
  // A read that has not ended this long after it was asked (its wait behind
  // other reads and every INCR piece included) ends with nothing: the owner
  // counts as busy. Also the limit of an offer's wait for the X server.
  std::chrono::milliseconds reply_limit{1000};
  // A program reading a large offer of ours is dropped when it takes no
  // piece for this long; also the wait for a clipboard manager at exit.
  std::chrono::milliseconds send_limit{5000};
  // Offers above this size go out in INCR pieces of this size.
  std::size_t piece_bytes = 256 * 1024;
  // Reads beyond this many waiting at once end with nothing at once.
  std::size_t most_waiting_reads = 8;
};

class X11Clipboard final : public Clipboard {
 public:
  // Fails with one sentence when the display cannot be opened or lacks XFixes.
  static Result<std::shared_ptr<X11Clipboard>> open(X11ClipboardOptions options = {});
  ~X11Clipboard() override;

  Status offer(std::vector<ClipboardEntry> entries) override;
  std::optional<std::vector<std::string>> targets() override;
  std::optional<std::string> read(std::string_view target, ReadLimit limit = {}) override;
  std::uint64_t sequence() override;
  std::uint64_t unanswered_reads() override;
  void on_change(std::function<void()> changed) override;
  bool hand_over_to_manager() override;

  struct Loop;
  explicit X11Clipboard(std::unique_ptr<Loop> loop);

 private:
  std::unique_ptr<Loop> loop_;
};

} // namespace pivra

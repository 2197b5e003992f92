#pragma once
// An in-memory clipboard for the tests of its callers: other programs'
// copies are simulated with `copy_from_other_program`, a clipboard held open
// elsewhere with `set_busy`, and every offer of ours is recorded.

#include <mutex>

#include "app/clipboard/clipboard.h"

namespace pivra {

class FakeClipboard final : public Clipboard {
 public:
  Status offer(std::vector<ClipboardEntry> entries) override;
  std::optional<std::vector<std::string>> targets() override;
  std::optional<std::string> read(std::string_view target, ReadLimit limit = {}) override;
  std::uint64_t sequence() override;
  std::uint64_t unanswered_reads() override;
  void on_change(std::function<void()> changed) override;
  bool hand_over_to_manager() override;

  // Another program takes the clipboard with these targets.
  void copy_from_other_program(std::vector<ClipboardEntry> entries);
  // Another program takes the clipboard and offers nothing.
  void clear_by_other_program();
  // While busy, reads give nothing (counted as unanswered) and offers fail
  // with `busy_error`.
  void set_busy(bool busy);
  // Whether a clipboard manager runs and takes our offer at exit.
  void set_manager_running(bool running);

  // What the clipboard holds now, and every offer made through `offer`.
  std::vector<ClipboardEntry> entries() const;
  std::vector<std::vector<ClipboardEntry>> offers() const;
  // How many reads of each kind were made (targets lists count as "TARGETS").
  int reads_of(std::string_view target) const;
  // Whether the last hand-over found our offer on the clipboard.
  bool handed_over() const;

  static constexpr std::string_view busy_error = "the clipboard is busy";

 private:
  mutable std::mutex lock_;
  std::vector<ClipboardEntry> entries_;
  std::vector<std::vector<ClipboardEntry>> offers_;
  std::vector<std::string> reads_;
  std::uint64_t sequence_ = 0;
  std::uint64_t unanswered_ = 0;
  bool busy_ = false;
  bool ours_ = false;
  bool manager_ = false;
  bool handed_over_ = false;
  std::function<void()> changed_;

  void tell_change();
};

} // namespace pivra

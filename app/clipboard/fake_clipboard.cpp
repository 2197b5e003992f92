/*
 * Keeps a clipboard in memory behind one mutex, for tests that play both sides of it. An offer of
 * ours or a copy by another program replaces the entries, raises the sequence number and then
 * tells the listener, while reads are logged by target. Busy affects offers and reads, but not
 * copies by another program.
 */
#include "app/clipboard/fake_clipboard.h"

#include <algorithm>

namespace pivra {

Status FakeClipboard::offer(std::vector<ClipboardEntry> entries) {
  std::lock_guard lock(lock_);
  // Refused before anything is touched, so entries, sequence and the offer log stay as they were.
  if (busy_) return Error{std::string(busy_error)};
  std::vector<ClipboardEntry> kept;
  for (ClipboardEntry& entry : entries) {
    // The first entry for a target wins; later ones with the same name are dropped.
    const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const auto& k) { return k.target == entry.target; });
    if (!repeated) kept.push_back(std::move(entry));
  }
  offers_.push_back(kept);
  entries_ = std::move(kept);
  ours_ = true;
  ++sequence_;
  tell_change();
  return {};
}

std::optional<std::vector<std::string>> FakeClipboard::targets() {
  std::lock_guard lock(lock_);
  reads_.emplace_back("TARGETS");
  // An empty clipboard also gives nothing, but it does not count as unanswered.
  if (busy_) ++unanswered_;
  if (busy_ || entries_.empty()) return std::nullopt;
  std::vector<std::string> names{"TARGETS", "TIMESTAMP"};
  for (const ClipboardEntry& entry : entries_) names.push_back(entry.target);
  return names;
}

std::optional<std::string> FakeClipboard::read(std::string_view target, ReadLimit limit) {
  std::lock_guard lock(lock_);
  reads_.emplace_back(target);
  if (busy_) {
    ++unanswered_;
    return std::nullopt;
  }
  for (const ClipboardEntry& entry : entries_) {
    if (entry.target != target) continue;
    // With a limit of 4, an entry of 4 bytes comes back whole; one of 5 is refused or cut to its
    // first 4, as `over` says.
    if (entry.bytes.size() <= limit.max_bytes) return entry.bytes;
    if (limit.over == OverLimit::refuse) return std::nullopt;
    return entry.bytes.substr(0, limit.max_bytes);
  }
  return std::nullopt;
}

std::uint64_t FakeClipboard::sequence() {
  std::lock_guard lock(lock_);
  return sequence_;
}

std::uint64_t FakeClipboard::unanswered_reads() {
  std::lock_guard lock(lock_);
  return unanswered_;
}

bool FakeClipboard::hand_over_to_manager() {
  std::lock_guard lock(lock_);
  // Needs both a running manager and our own offer still in place; another program's copy clears
  // `ours_`, and a later call overwrites the result.
  handed_over_ = manager_ && ours_;
  return handed_over_;
}

void FakeClipboard::copy_from_other_program(std::vector<ClipboardEntry> entries) {
  std::lock_guard lock(lock_);
  entries_ = std::move(entries);
  ours_ = false;
  ++sequence_;
  tell_change();
}

void FakeClipboard::on_change(std::function<void()> changed) {
  std::lock_guard lock(lock_);
  changed_ = std::move(changed);
}

// Under the lock, as the X11 clipboard tells from its one thread.
void FakeClipboard::tell_change() {
  // The listener must not call back into this clipboard, as the mutex is not recursive and would
  // deadlock. Setting a flag and waking a thread, as the watcher's poker does, is fine.
  if (changed_) changed_();
}

void FakeClipboard::clear_by_other_program() { copy_from_other_program({}); }

void FakeClipboard::set_busy(bool busy) {
  std::lock_guard lock(lock_);
  busy_ = busy;
}

void FakeClipboard::set_manager_running(bool running) {
  std::lock_guard lock(lock_);
  manager_ = running;
}

std::vector<ClipboardEntry> FakeClipboard::entries() const {
  std::lock_guard lock(lock_);
  return entries_;
}

std::vector<std::vector<ClipboardEntry>> FakeClipboard::offers() const {
  std::lock_guard lock(lock_);
  return offers_;
}

int FakeClipboard::reads_of(std::string_view target) const {
  std::lock_guard lock(lock_);
  return static_cast<int>(std::count(reads_.begin(), reads_.end(), target));
}

bool FakeClipboard::handed_over() const {
  std::lock_guard lock(lock_);
  return handed_over_;
}

} // namespace pivra

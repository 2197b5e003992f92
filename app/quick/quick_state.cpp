/*
 * Records which reader waits and announces each change. Both changing methods take change_lock_
 * first and status_lock_ inside it, and emit after releasing the inner one. The callback may
 * therefore call status(), but calling start_reader or end_reader from it would deadlock.
 */
#include "app/quick/quick_state.h"

#include <cstdio>

#include <fmt/format.h>

namespace pivra {

std::string quick_status_json(const QuickStatus& status) {
  // Doubled braces are fmt's escape for a literal brace.
  return fmt::format(R"({{"reading":{},"scanning":{}}})", status.reading, status.scanning);
}

QuickState::QuickState(std::filesystem::path data_dir, std::shared_ptr<ActivityStore> store, SnipService snips,
                       std::shared_ptr<TextEngines> engines, QuickEmit emit)
    : data_dir_(std::move(data_dir)),
      store_(std::move(store)),
      snips_(std::move(snips)),
      engines_(std::move(engines)),
      emit_(std::move(emit)) {}

QuickStatus QuickState::status() const {
  std::lock_guard lock(status_lock_);
  return status_;
}

void QuickState::start_reader(std::uint64_t request, bool scan) {
  std::lock_guard changing(change_lock_);
  const QuickStatus waiting{!scan, scan};
  {
    std::lock_guard lock(status_lock_);
    reader_ = request;
    status_ = waiting;
  }
  if (emit_) emit_(kQuickToolsEvent, quick_status_json(waiting));
}

void QuickState::end_reader(std::uint64_t request) {
  std::lock_guard changing(change_lock_);
  {
    std::lock_guard lock(status_lock_);
    // If request 2 started while 1 was waiting, end_reader(1) finds 2 here and leaves without
    // changing or announcing anything.
    if (reader_ != request) return;
    reader_ = 0;
    status_ = {};
  }
  if (emit_) emit_(kQuickToolsEvent, quick_status_json({}));
}

void upsert_quick_card(ActivityStore& store, const ActivityInput& card) {
  auto stored = store.upsert(card, false);
  if (!stored) fmt::print(stderr, fmt::runtime(kQuickCardRejected), stored.error().text());
}

} // namespace pivra

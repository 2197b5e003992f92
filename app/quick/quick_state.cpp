#include "app/quick/quick_state.h"

#include <cstdio>

#include <fmt/format.h>

namespace pivra {

std::string quick_status_json(const QuickStatus& status) {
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

void QuickState::set_status(bool reading, bool scanning) {
  QuickStatus copy;
  {
    std::lock_guard lock(status_lock_);
    status_ = {reading, scanning};
    copy = status_;
  }
  if (emit_) emit_(kQuickToolsEvent, quick_status_json(copy));
}

void upsert_quick_card(ActivityStore& store, const ActivityInput& card) {
  auto stored = store.upsert(card, false);
  if (!stored) fmt::print(stderr, fmt::runtime(kQuickCardRejected), stored.error().text());
}

} // namespace pivra

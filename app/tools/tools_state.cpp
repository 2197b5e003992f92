/*
 * Changes the tools' flags under a lock and hands a copy to the emitter after releasing it. The
 * setters go through change(), while start_picking() does its own locking because it may refuse.
 * Each change returns the same copy it announced.
 */
#include "app/tools/tools_state.h"

namespace pivra {

ToolsState::ToolsState(std::filesystem::path data_dir, std::shared_ptr<ActivityStore> activities,
                       std::shared_ptr<ShelfStore> shelf, std::shared_ptr<KeepAwakeChannel> keep_awake,
                       ToolsEmitter emit)
    : data_dir_(std::move(data_dir)),
      activities_(std::move(activities)),
      shelf_(std::move(shelf)),
      emit_(std::move(emit)),
      keep_awake_(std::move(keep_awake)) {}

ToolsStatus ToolsState::status() const {
  std::lock_guard lock(status_lock_);
  return status_;
}

ToolsStatus ToolsState::change(const std::function<void(ToolsStatus&)>& change) {
  ToolsStatus copy;
  {
    std::lock_guard lock(status_lock_);
    // Here `change` is the parameter, not the method. It runs with the lock held, so it must not
    // call back into status() or another setter.
    change(status_);
    copy = status_;
  }
  if (emit_) emit_(copy);
  return copy;
}

ToolsStatus ToolsState::set_keep_awake(bool enabled) {
  {
    std::lock_guard lock(sender_lock_);
    // Without a channel the flag is still stored and announced.
    if (keep_awake_) keep_awake_->send(enabled);
  }
  return change([enabled](ToolsStatus& status) { status.keep_awake = enabled; });
}

ToolsStatus ToolsState::apply_dnd(bool enabled) {
  return change([enabled](ToolsStatus& status) { status.dnd = enabled; });
}

ToolsStatus ToolsState::set_snipping(bool snipping) {
  return change([snipping](ToolsStatus& status) { status.snipping = snipping; });
}

bool ToolsState::start_picking() {
  ToolsStatus copy;
  {
    std::lock_guard lock(status_lock_);
    // Test and set share one lock, so two simultaneous callers cannot both get true.
    if (status_.picking) return false;
    status_.picking = true;
    copy = status_;
  }
  if (emit_) emit_(copy);
  return true;
}

ToolsStatus ToolsState::stop_picking() {
  return change([](ToolsStatus& status) { status.picking = false; });
}

} // namespace pivra

#pragma once
// The quick tools' shared record, handed to their commands and threads: the
// flags the pages show (under their own lock, held only to change and copy
// them), the sending end of the keep-awake channel, and the counter of snip
// requests that the screenshot and the screen readers share. Every change of
// a flag is announced as "tools" once the lock is released.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "app/shelf/shelf_store.h"
#include "app/store/activity_store.h"
#include "app/tools/keep_awake.h"
#include "app/tools/tools_status.h"

namespace pivra {

// Tells every page the new flags; a failure to deliver is ignored.
using ToolsEmitter = std::function<void(const ToolsStatus& status)>;

class ToolsState {
 public:
  ToolsState(std::filesystem::path data_dir, std::shared_ptr<ActivityStore> activities,
             std::shared_ptr<ShelfStore> shelf, std::shared_ptr<KeepAwakeChannel> keep_awake, ToolsEmitter emit);
  ToolsState(const ToolsState&) = delete;
  ToolsState& operator=(const ToolsState&) = delete;

  const std::filesystem::path& data_dir() const { return data_dir_; }
  ActivityStore& activities() const { return *activities_; }
  const std::shared_ptr<ActivityStore>& activity_store() const { return activities_; }
  const std::shared_ptr<ShelfStore>& shelf() const { return shelf_; }

  ToolsStatus status() const;

  // Sends the wish to the keep-awake thread, stores it, announces it.
  ToolsStatus set_keep_awake(bool enabled);
  // Do-not-disturb, switched by set_dnd and by quiet hours.
  ToolsStatus apply_dnd(bool enabled);
  ToolsStatus set_snipping(bool snipping);
  // Turns picking on and announces it; false (nothing changed, nothing
  // announced) when a run is already picking.
  bool start_picking();
  ToolsStatus stop_picking();

  // Snip requests: increased by every screenshot and screen-reader request.
  std::atomic<std::uint64_t>& snip_counter() { return snip_counter_; }

 private:
  // Applies `change` under the status lock and announces the result.
  ToolsStatus change(const std::function<void(ToolsStatus&)>& change);

  std::filesystem::path data_dir_;
  std::shared_ptr<ActivityStore> activities_;
  std::shared_ptr<ShelfStore> shelf_;
  ToolsEmitter emit_;

  std::mutex sender_lock_;  // keeps sends in the order of the calls
  std::shared_ptr<KeepAwakeChannel> keep_awake_;

  mutable std::mutex status_lock_;
  ToolsStatus status_;

  std::atomic<std::uint64_t> snip_counter_{0};
};

} // namespace pivra

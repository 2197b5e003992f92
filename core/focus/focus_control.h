#pragma once
// What the local API may do with the focus coach: read, start and stop the
// session and list the usage days. The server sees the coach only through
// this, so it needs nothing of the coach's code (which builds on the shell
// that starts the server).

#include <cstdint>
#include <vector>

#include "core/base/result.h"
#include "core/focus/focus_records.h"

namespace pivra {

class FocusControl {
 public:
  virtual ~FocusControl() = default;

  virtual FocusStatus read_focus_status() = 0;
  // Fails with the coach's message for minutes outside its range; nothing
  // changes then.
  virtual Result<FocusStatus> start_focus_session(const FocusStartRequest& request) = 0;
  virtual FocusStatus stop_focus_session() = 0;
  // The last `days` days (0 counts as 1, at most 90), oldest first, today last.
  virtual std::vector<DayUsage> list_usage_days(std::uint32_t days) = 0;
};

} // namespace pivra

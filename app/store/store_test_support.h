#pragma once
// Shared helpers of the store's tests: a settable clock, a recording change
// hook and short ways to build inputs.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/store/activity_store.h"

namespace pivra::test {

struct FakeClock {
  std::shared_ptr<std::atomic<std::uint64_t>> ms = std::make_shared<std::atomic<std::uint64_t>>(1000);
  StoreClock clock() const {
    return [ms = ms] { return ms->load(); };
  }
  void set(std::uint64_t value) { ms->store(value); }
  void advance(std::uint64_t by) { ms->fetch_add(by); }
};

// Every list the change hook was given, in the order it was given.
struct HookRecorder {
  std::mutex mutex;
  std::vector<std::vector<Activity>> lists;

  ChangeHook hook() {
    return [this](const std::vector<Activity>& list) {
      std::lock_guard lock(mutex);
      lists.push_back(list);
    };
  }
  std::size_t calls() {
    std::lock_guard lock(mutex);
    return lists.size();
  }
  std::vector<Activity> last() {
    std::lock_guard lock(mutex);
    return lists.empty() ? std::vector<Activity>{} : lists.back();
  }
};

inline ActivityInput input(std::string id, ActivityPriority priority = ActivityPriority::normal,
                           std::string source = "test") {
  ActivityInput in;
  in.id = std::move(id);
  in.source = std::move(source);
  in.title = "Title";
  in.priority = priority;
  return in;
}

inline std::vector<std::string> ids_of(const std::vector<Activity>& activities) {
  std::vector<std::string> ids;
  for (const auto& a : activities) ids.push_back(a.id);
  return ids;
}

// Every announcement waiting on the receiver (stops at the first non-message).
inline std::vector<ServerEvent> drain(BroadcastReceiver<ServerEvent>& receiver) {
  std::vector<ServerEvent> events;
  while (true) {
    auto got = receiver.try_recv();
    auto event = std::get_if<ServerEvent>(&got);
    if (!event) return events;
    events.push_back(std::move(*event));
  }
}

} // namespace pivra::test

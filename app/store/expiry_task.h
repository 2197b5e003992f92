#pragma once
// Keeps the store's time-based promises: removes activities whose expiry has
// come and turns running countdowns that have ended into alerts that stay
// for 20 seconds. Between deadlines the task sleeps; every publication of
// the store wakes it so that it recomputes its next deadline.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "app/store/activity_store.h"

namespace pivra {

inline constexpr std::uint64_t kAlertStayMs = 20000;
inline constexpr std::string_view kTimesUpText = "Time's up";

bool is_running_countdown(const Activity& activity);
// The earlier of the expiry and, for a running countdown, its end.
std::optional<std::uint64_t> activity_deadline(const Activity& activity);
std::optional<std::uint64_t> next_deadline(const ActivityMap& activities);
// The alert an ended countdown becomes at `now`.
void convert_to_alert(Activity& activity, std::uint64_t now);

// One pass at the store's current time: removals first (so a countdown whose
// expiry has also passed is removed, not converted), then conversions; the
// whole batch is published once.
void run_expiry_pass(ActivityStore& store);

// The task's loop on its own thread, from construction until destruction.
class ExpiryTask {
 public:
  explicit ExpiryTask(std::shared_ptr<ActivityStore> store);
  ExpiryTask(const ExpiryTask&) = delete;
  ExpiryTask& operator=(const ExpiryTask&) = delete;
  ~ExpiryTask();

 private:
  void run();

  std::shared_ptr<ActivityStore> store_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

} // namespace pivra

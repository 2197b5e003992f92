/*
 * Finds the earliest moment at which a stored activity needs attention, sleeps until then and
 * applies what is due. The loop reads the deadline under the store's lock but sleeps without it,
 * so writers are not held up. A wake signal sends it back to recompute, while a sleep that runs
 * its full time leads to a pass.
 */
#include "app/store/expiry_task.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace pivra {

namespace {
// Limits a single sleep to 86,400,000 ms. A deadline 60 hours away is reached in steps of 24, 24
// and 12 hours.
constexpr std::uint64_t kLongestWaitMs = 24ull * 60 * 60 * 1000;
}

bool is_running_countdown(const Activity& activity) {
  return activity.template_ == ActivityTemplate::countdown &&
         activity.state == ActivityState::active;
}

// The end of anything but a running countdown is left out because a pass would not act on it. Once
// past, it would keep the wait at 0 and the loop spinning.
std::optional<std::uint64_t> activity_deadline(const Activity& activity) {
  std::optional<std::uint64_t> deadline = activity.expires_at;
  if (activity.ends_at && is_running_countdown(activity)) {
    deadline = deadline ? std::min(*deadline, *activity.ends_at) : *activity.ends_at;
  }
  return deadline;
}

std::optional<std::uint64_t> next_deadline(const ActivityMap& activities) {
  std::optional<std::uint64_t> earliest;
  for (const auto& [id, activity] : activities) {
    if (auto deadline = activity_deadline(activity)) {
      earliest = earliest ? std::min(*earliest, *deadline) : *deadline;
    }
  }
  return earliest;
}

// Changing state and template also stops the activity from counting as a running countdown, so its
// old ends_at is ignored and it is not converted twice.
void convert_to_alert(Activity& activity, std::uint64_t now) {
  activity.state = ActivityState::success;
  activity.template_ = ActivityTemplate::alert;
  if (activity.priority != ActivityPriority::urgent) activity.priority = ActivityPriority::high;
  if (!activity.subtitle) activity.subtitle = std::string(kTimesUpText);
  activity.expires_at = now + kAlertStayMs;
  activity.updated_at = now;
}

void run_expiry_pass(ActivityStore& store) {
  auto locked = store.lock();
  const std::uint64_t now = locked.now();
  ActivityMap& activities = locked.activities();
  Batch batch;

  // Ids are collected first because removing entries during the range-for would invalidate its
  // iterator.
  std::vector<std::string> expired;
  for (const auto& [id, activity] : activities) {
    if (activity.expires_at && *activity.expires_at <= now) expired.push_back(id);
  }
  for (const auto& id : expired) {
    push_event(batch, take_activity(activities, id, RemovalReason::expired));
  }

  for (auto& [id, activity] : activities) {
    if (is_running_countdown(activity) && activity.ends_at && *activity.ends_at <= now) {
      convert_to_alert(activity, now);
      batch.push_back(ActivityUpdated{activity});
    }
  }
  locked.publish(std::move(batch));
}

// The thread is the last member, so the store pointer and the stop flag are ready before run uses
// them.
ExpiryTask::ExpiryTask(std::shared_ptr<ActivityStore> store)
    : store_(std::move(store)), thread_([this] { run(); }) {}

ExpiryTask::~ExpiryTask() {
  // Set before the notify, so that the woken loop sees it. The join then keeps the members alive
  // until the thread has left run.
  stopping_ = true;
  store_->wake().notify();
  thread_.join();
}

void ExpiryTask::run() {
  pthread_setname_np(pthread_self(), "pivra-expiry");  // a failure is harmless
  WakeSignal& wake = store_->wake();
  while (!stopping_) {
    std::optional<std::uint64_t> deadline;
    {
      auto locked = store_->lock();
      deadline = next_deadline(locked.activities());
    }
    if (!deadline) {
      wake.wait();
      continue;
    }
    const std::uint64_t now = store_->now();
    // A far deadline (an ends_at years ahead) is waited for in bounded steps;
    // a timer that fires early only leads to a pass that finds nothing due.
    const std::uint64_t wait_ms = *deadline > now ? std::min(*deadline - now, kLongestWaitMs) : 0;
    // A wake before the time is up may mean an earlier deadline or a stop, so both are checked
    // again.
    if (wake.wait_for(std::chrono::milliseconds(wait_ms))) continue;
    run_expiry_pass(*store_);
  }
}

} // namespace pivra

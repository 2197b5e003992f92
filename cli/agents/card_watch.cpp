/*
 * Carries announcements about one card from a blocking event stream to a thread that can wait with
 * a deadline. The reader loop skips lines that hold no event it can parse, drops those of other
 * ids and queues the rest as card events. It closes the queue when it leaves the loop, so a
 * waiting thread always wakes.
 */
#include "cli/agents/card_watch.h"

#include <system_error>
#include <thread>

#include "cli/api/event_line.h"
#include "cli/api/event_stream.h"

namespace pivra::cli {

void CardEventQueue::push(CardEvent event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  changed_.notify_one();
}

void CardEventQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_one();
}

CardEventQueue::Wait CardEventQueue::pop(std::optional<std::chrono::steady_clock::time_point> deadline,
                                         CardEvent& event) {
  std::unique_lock lock(mutex_);
  const auto ready = [this] { return !events_.empty() || closed_; };
  if (deadline) {
    // The condition is tested before the clock, so an event already queued is handed out even when
    // the deadline has passed.
    if (!changed_.wait_until(lock, *deadline, ready)) return Wait::timed_out;
  } else {
    changed_.wait(lock, ready);
  }
  // Tested after the wait, so events queued before close() are still delivered; `closed` comes
  // only once the queue is empty.
  if (events_.empty()) return Wait::closed;
  event = std::move(events_.front());
  events_.pop_front();
  return Wait::event;
}

void watch_card_events(const std::string& card_id, LineReader& stream, CardEventQueue& queue) {
  for (;;) {
    auto line = stream.next_line();
    // A failed read and the end of the stream both end the loop.
    if (!line || !*line) break;
    const auto data = event_data_of(**line);
    if (!data) continue;
    auto event = parse_event_line(*data);
    if (!event) continue;
    if (auto* updated = std::get_if<ActivityUpdated>(&*event)) {
      if (updated->activity.id == card_id) queue.push(CardUpdated{std::move(updated->activity)});
    } else if (auto* invoked = std::get_if<ActionInvoked>(&*event)) {
      if (invoked->activity_id == card_id) queue.push(CardPressed{std::move(invoked->action_id)});
    } else if (auto* removed = std::get_if<ActivityRemoved>(&*event)) {
      if (removed->id == card_id) queue.push(CardRemoved{removed->reason});
    }
  }
  queue.close();
}

std::shared_ptr<CardEventQueue> start_card_watch(std::string card_id, LineReader stream) {
  auto queue = std::make_shared<CardEventQueue>();
  try {
    // The stream is moved into the thread as an argument, so the reader owns it after this
    // function returns.
    std::thread(
        [queue, id = std::move(card_id)](LineReader reader) mutable { watch_card_events(id, reader, *queue); },
        std::move(stream))
        .detach();
  } catch (const std::system_error&) {
    queue->close();
  }
  return queue;
}

} // namespace pivra::cli

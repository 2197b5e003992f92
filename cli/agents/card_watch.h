#pragma once
// A reader thread that follows the event stream and queues every
// announcement about one card for the waiting thread.
//
// The thread is detached and never joined: it may still be blocked in a read
// when the process ends. It owns its stream and shares only the queue (held
// by both sides); the agent hook ends its process without running static
// destructors once a watch was started, so nothing is torn down under it.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "cli/agents/ask_follower.h"
#include "cli/api/line_reader.h"

namespace pivra::cli {

class CardEventQueue {
 public:
  void push(CardEvent event);
  // The stream ended or failed: no more events.
  void close();

  enum class Wait { event, closed, timed_out };
  // The next event, or why there is none; no deadline waits for ever.
  Wait pop(std::optional<std::chrono::steady_clock::time_point> deadline, CardEvent& event);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<CardEvent> events_;
  bool closed_ = false;
};

// Reads the stream until it ends, queueing the announcements about `card_id`.
void watch_card_events(const std::string& card_id, LineReader& stream, CardEventQueue& queue);

// Starts watch_card_events on a detached thread. When no thread can be
// started the queue comes back closed.
std::shared_ptr<CardEventQueue> start_card_watch(std::string card_id, LineReader stream);

} // namespace pivra::cli

#pragma once
// Keep-awake: the on/off requests of set_keep_awake travel over an unbounded
// channel to the one thread "pivra-keep-awake", which applies them in the
// order they were sent. Every call to the desktop's services happens on that
// thread, so a bus that never answers delays only the thread, never the
// command's reply.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace pivra {

// What the system offers to keep the machine and the display awake.
class KeepAwakeSwitch {
 public:
  virtual ~KeepAwakeSwitch() = default;
  // On asks the system and the display to stay awake; off gives that back.
  // Failures are the switch's own business: nothing is reported.
  virtual void apply(bool on) = 0;
};

class KeepAwakeChannel {
 public:
  // Never waits; a send after close is dropped.
  void send(bool on);
  // The next value, or nothing once the channel is closed and empty.
  std::optional<bool> receive();
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<bool> values_;
  bool closed_ = false;
};

// The body of "pivra-keep-awake": applies every received value until the
// channel closes.
void run_keep_awake(KeepAwakeChannel& channel, KeepAwakeSwitch& awake);

} // namespace pivra

/*
 * Stands in for the desktop while app bar code runs against it, possibly on a thread of its own
 * that blocks in next_message. The desktop's mutex guards the log and the set of living windows,
 * and each window's own mutex guards its queue. Windows hold a reference to the desktop, so it
 * must outlive them.
 */
#pragma once
// The app bar's desktop side in memory, for tests: windows that take posted
// messages, and a log of what was done to them, in order, as text.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/appbar.h"

namespace pivra::test {

class FakeAppbarDesktop : public AppbarDesktop {
 public:
  class Window : public AppbarWindow {
   public:
    Window(FakeAppbarDesktop& desktop, AppbarWindowId id) : desktop_(desktop), id_(id) {}
    AppbarWindowId id() const override { return id_; }
    // The attempt is logged even when refuse_claim makes it fail.
    bool claim() override {
      desktop_.note("claim " + std::to_string(id_));
      return !desktop_.refuse_claim;
    }
    void position(const StripRect& s) override {
      desktop_.note("position " + std::to_string(s.left) + "," + std::to_string(s.top) + "," + std::to_string(s.right) +
                    "," + std::to_string(s.bottom));
    }
    Message next_message() override {
      std::unique_lock lock(mutex_);
      // Waits without a timeout; the predicate also covers a message posted before the wait began.
      posted_.wait(lock, [&] { return !queue_.empty(); });
      Message m = queue_.front();
      queue_.pop_front();
      return m;
    }
    void post(Message m) override {
      // Counted before it is queued, so a reader of posts may see the new count slightly before
      // the message can be taken.
      desktop_.posts.fetch_add(1);
      std::lock_guard lock(mutex_);
      queue_.push_back(m);
      posted_.notify_all();
    }
    void destroy() override {
      desktop_.note("destroy " + std::to_string(id_));
      // note() locks this same non-recursive mutex, so it has to finish before the lock is taken
      // here; create_window keeps the same order.
      std::lock_guard lock(desktop_.mutex_);
      desktop_.living.erase(id_);
    }

   private:
    FakeAppbarDesktop& desktop_;
    AppbarWindowId id_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Message> queue_;
  };

  std::unique_ptr<AppbarWindow> create_window() override {
    // A failed creation uses up no id and leaves no log line.
    if (fail_create) return nullptr;
    AppbarWindowId id = next_window++;
    note("create " + std::to_string(id));
    std::lock_guard lock(mutex_);
    living.insert(id);
    return std::make_unique<Window>(*this, id);
  }
  // Only logs: the window stays in living, and window_exists stays true, until destroy().
  void remove(AppbarWindowId window) override { note("remove " + std::to_string(window)); }
  bool window_exists(AppbarWindowId window) override {
    std::lock_guard lock(mutex_);
    return living.count(window) > 0;
  }
  std::optional<int> start_guard(AppbarWindowId window) override {
    int guard = next_guard++;
    note("guard " + std::to_string(guard) + " for " + std::to_string(window));
    return guard;
  }
  void stop_guard(int guard) override { note("stop guard " + std::to_string(guard)); }

  void note(std::string line) {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(line));
  }
  std::vector<std::string> take_log() {
    std::lock_guard lock(mutex_);
    return std::exchange(log_, {});
  }
  std::size_t log_size() {
    std::lock_guard lock(mutex_);
    return log_.size();
  }

  bool refuse_claim = false;
  bool fail_create = false;
  std::atomic<int> posts{0};
  std::set<AppbarWindowId> living;
  // Window ids start at 11 and guards at 1, so the first guard reads "guard 1 for 11" in the log.
  AppbarWindowId next_window = 11;
  int next_guard = 1;

 private:
  std::mutex mutex_;
  std::vector<std::string> log_;
};

} // namespace pivra::test

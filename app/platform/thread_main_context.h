#pragma once
// A GLib main context of one worker thread (never the GTK thread's): D-Bus
// replies and signals for what that thread subscribes to are dispatched here,
// and only while the thread waits in `wait`. Made the calling thread's
// default for as long as it lives.

#include <glib.h>

#include <chrono>
#include <functional>
#include <optional>

namespace pivra {

class ThreadMainContext {
 public:
  ThreadMainContext();
  ~ThreadMainContext();  // on the same thread
  ThreadMainContext(const ThreadMainContext&) = delete;
  ThreadMainContext& operator=(const ThreadMainContext&) = delete;

  GMainContext* get() const { return context_; }

  // Dispatches what arrives until `wake_fd` is readable (it is not read) or
  // `deadline` passes; without a deadline only the descriptor ends it.
  void wait(int wake_fd, std::optional<std::chrono::steady_clock::time_point> deadline);
  // Dispatches until `done` holds; false when `deadline` came first.
  bool run_until(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);

 private:
  // One round: poll the context's descriptors and `extra_fd` (when not -1)
  // until something is ready or the deadline; dispatch. True when `extra_fd`
  // was readable.
  bool iterate(int extra_fd, std::optional<std::chrono::steady_clock::time_point> deadline);

  GMainContext* context_;
};

} // namespace pivra

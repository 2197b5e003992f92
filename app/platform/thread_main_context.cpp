/*
 * Drives a GLib main context by hand, from prepare through dispatch, so that one outside
 * descriptor can be polled together with the context's own. Both waiting methods loop over iterate
 * and differ only in what ends them.
 */
#include "app/platform/thread_main_context.h"

#include <algorithm>
#include <vector>

namespace pivra {

ThreadMainContext::ThreadMainContext() : context_(g_main_context_new()) {
  g_main_context_push_thread_default(context_);
  // Ownership is held for the object's whole life, since prepare, query, check and dispatch may
  // only be called by the owning thread.
  g_main_context_acquire(context_);
}

ThreadMainContext::~ThreadMainContext() {
  // What is still queued (replies to cancelled calls) is let go first.
  while (g_main_context_pending(context_)) g_main_context_iteration(context_, FALSE);
  g_main_context_release(context_);
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

bool ThreadMainContext::iterate(int extra_fd, std::optional<std::chrono::steady_clock::time_point> deadline) {
  gint priority = 0;
  g_main_context_prepare(context_, &priority);
  std::vector<GPollFD> fds(8);
  gint timeout = -1;
  gint count = 0;
  for (;;) {
    // One slot is held back for extra_fd: of 8 entries the query is offered 7, and a count of 8
    // grows the list to 9 and asks again.
    count = g_main_context_query(context_, priority, &timeout, fds.data(), static_cast<gint>(fds.size()) - 1);
    if (count < static_cast<gint>(fds.size())) break;
    fds.resize(static_cast<std::size_t>(count) + 1);
  }
  const gint own = count;
  gint polled_count = count;
  if (extra_fd >= 0) {
    fds[static_cast<std::size_t>(own)] = GPollFD{extra_fd, G_IO_IN, 0};
    ++polled_count;
  }
  if (deadline) {
    // Rounded up, so 0.4 ms left polls for 1 ms instead of spinning on 0. A passed deadline gives
    // 0, and a negative timeout from GLib means no limit.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now()).count();
    gint until_deadline = static_cast<gint>(std::clamp<long long>(left, 0, 86'400'000));
    timeout = timeout < 0 ? until_deadline : std::min(timeout, until_deadline);
  }
  g_poll(fds.data(), static_cast<guint>(polled_count), timeout);
  g_main_context_check(context_, priority, fds.data(), own);
  g_main_context_dispatch(context_);
  return extra_fd >= 0 && (fds[static_cast<std::size_t>(own)].revents & (G_IO_IN | G_IO_HUP | G_IO_ERR)) != 0;
}

void ThreadMainContext::wait(int wake_fd, std::optional<std::chrono::steady_clock::time_point> deadline) {
  for (;;) {
    if (iterate(wake_fd, deadline)) return;
    if (deadline && std::chrono::steady_clock::now() >= *deadline) return;
  }
}

bool ThreadMainContext::run_until(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) {
  // The condition is tested before the clock, so one already met succeeds even after the deadline.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    iterate(-1, deadline);
  }
  return true;
}

} // namespace pivra

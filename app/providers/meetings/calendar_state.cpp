/*
 * Keeps the meetings record behind one mutex and writes a copy of it as JSON. Readers take a whole
 * copy, so writing the JSON needs no lock. The focus hook does not use the mutex: it is set once
 * and published through an atomic flag.
 */
#include "app/providers/meetings/calendar_state.h"

#include "core/json/json_writer.h"

namespace pivra {

// Absent values are written as null, so the keys are present in each object.
std::string write_calendar_status(const CalendarStatus& status) {
  JsonWriter out;
  out.begin_object();
  out.key("feeds");
  out.begin_array();
  for (const FeedStatus& feed : status.feeds) {
    out.begin_object();
    out.key("link");
    out.string(feed.link);
    out.key("ok");
    out.boolean(feed.ok);
    out.key("events");
    out.unsigned_integer(feed.events);
    out.key("error");
    if (feed.error) {
      out.string(*feed.error);
    } else {
      out.null();
    }
    out.key("updated_at");
    if (feed.updated_at) {
      out.unsigned_integer(*feed.updated_at);
    } else {
      out.null();
    }
    out.end_object();
  }
  out.end_array();
  out.key("next");
  if (status.next) {
    out.begin_object();
    out.key("title");
    out.string(status.next->title);
    out.key("start_ms");
    out.signed_integer(status.next->start_ms);
    out.key("join");
    if (status.next->join) {
      out.string(*status.next->join);
    } else {
      out.null();
    }
    out.end_object();
  } else {
    out.null();
  }
  out.end_object();
  return out.take();
}

CalendarStatus CalendarState::copy() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void CalendarState::replace_feeds(std::vector<FeedStatus> feeds) {
  // Declared outside the locked block so that the old list is freed after the lock is released.
  std::vector<FeedStatus> old;
  {
    std::lock_guard lock(mutex_);
    old.swap(status_.feeds);
    status_.feeds = std::move(feeds);
  }
}

void CalendarState::replace_next(std::optional<NextMeeting> next) {
  std::lock_guard lock(mutex_);
  status_.next = std::move(next);
}

void CalendarState::clear() {
  // Must stay above the lock: locals are destroyed in reverse order, so the old record is freed
  // after unlocking.
  CalendarStatus old;
  std::lock_guard lock(mutex_);
  std::swap(old, status_);
}

void CalendarState::set_focus_hook(CalendarFocusHook hook) {
  std::call_once(hook_once_, [&] {
    hook_ = std::move(hook);
    // Stored after the hook; a reader that sees true with acquire also sees the finished hook.
    hook_set_.store(true, std::memory_order_release);
  });
}

const CalendarFocusHook* CalendarState::focus_hook() const {
  // An empty function also reads as null, even though the flag is set.
  return hook_set_.load(std::memory_order_acquire) && hook_ ? &hook_ : nullptr;
}

} // namespace pivra

#pragma once
// The meetings provider's shared record: the outcome of the last download of
// each calendar link and the next meeting, read by calendar_status; the
// refresh request of calendar_refresh; and the focus hook through which the
// provider hands focus blocks to the focus coach. Created empty at start-up,
// with the hook bound, before any provider starts.
//
// The provider is the only writer of feeds and next and holds the lock only
// to replace them, never while it downloads, so calendar_status answers at
// once even during a slow download cycle.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar/occurrences.h"

namespace pivra {

// The outcome of the last download of one link, in the order of the links.
struct FeedStatus {
  std::string link;  // as written in the settings
  bool ok = false;
  std::uint64_t events = 0;  // events read (not occurrences); 0 when not ok
  std::optional<std::string> error;
  std::optional<std::uint64_t> updated_at;  // start of the pass that read it
  bool operator==(const FeedStatus&) const = default;
};

struct NextMeeting {
  std::string title;  // whole
  std::int64_t start_ms = 0;
  std::optional<std::string> join;  // the meeting service's name
  bool operator==(const NextMeeting&) const = default;
};

struct CalendarStatus {
  std::vector<FeedStatus> feeds;
  std::optional<NextMeeting> next;
  bool operator==(const CalendarStatus&) const = default;
};

// {"feeds":[{"link","ok","events","error","updated_at"}...],"next":{"title","start_ms","join"}|null}
std::string write_calendar_status(const CalendarStatus& status);

using CalendarFocusHook = std::function<void(const Occurrence&)>;

class CalendarState {
 public:
  CalendarStatus copy() const;
  void replace_feeds(std::vector<FeedStatus> feeds);
  void replace_next(std::optional<NextMeeting> next);
  // The idle provider's clear: no feeds, no next meeting.
  void clear();

  // Set once at start-up; later calls change nothing.
  void set_focus_hook(CalendarFocusHook hook);
  // Null until set.
  const CalendarFocusHook* focus_hook() const;

  // calendar_refresh: remembered until the provider's next pass takes it.
  // It does not bring that pass forward, so that any number of presses
  // within one pass download the feeds once.
  void request_refresh() { refresh_.store(true); }
  bool take_refresh() { return refresh_.exchange(false); }

 private:
  mutable std::mutex mutex_;
  CalendarStatus status_;

  std::once_flag hook_once_;
  CalendarFocusHook hook_;
  std::atomic<bool> hook_set_{false};

  std::atomic<bool> refresh_{false};
};

} // namespace pivra

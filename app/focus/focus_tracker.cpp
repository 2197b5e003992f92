/*
 * Does the focus coach's background work as passes with sleeps between them. A pass applies card
 * buttons, ends a session that is due, books the elapsed time to the application remembered from
 * the pass before, checks the current window against the blocklist and plans the next sleep. The
 * loop hands that plan to the waiter and, when woken, decides whether to run a pass or sleep out
 * the rest. Session data belongs to the coach and is changed under its lock, then published after
 * the unlock. The nudge, allowance and usage state has no lock, so passes must stay on one thread.
 */
#include "app/focus/focus_tracker.h"

#include <algorithm>
#include <atomic>
#include <array>
#include <cstdio>

#include <fmt/format.h>

#include "app/focus/blocklist_match.h"
#include "app/focus/focus_card.h"
#include "app/focus/tracker_cards.h"
#include "app/foreground/exe_stem.h"
#include "core/focus/app_name.h"
#include "core/focus/session_rules.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

// Programs whose time is never counted: the lock screen and this program.
constexpr std::array<std::string_view, 4> kNotCounted{"lockapp", "pivra", "pivra-app", "pivra_app"};

// Stops at zero where unsigned subtraction would wrap: a wall clock set back from 10:05 to 10:00
// gives 0, not an enormous time that would make a nudge look due.
std::uint64_t since(std::uint64_t now, std::uint64_t then) { return now > then ? now - then : 0; }

// The first character upper-cased (Unicode mapping), the rest as it is.
std::string capitalised(std::string_view text) {
  // UTF-8 continuation bytes have the form 10xxxxxx, so this counts the bytes of the first
  // character: 1 for "youtube", 2 for a word that starts with an accented e. A cut inside the
  // character would hand broken text to the case mapping.
  std::size_t first = 1;
  while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80) ++first;
  if (text.empty()) return std::string();
  return to_upper(text.substr(0, first)) + std::string(text.substr(first));
}

} // namespace

// The initialisers rely on the members' declaration order: the store, the coach and the steady
// clock must be set before the subscription and the two start times use them. Starting from the
// current minute keeps the first pass from flushing unless a minute has turned since.
FocusTracker::FocusTracker(std::shared_ptr<FocusCoach> coach, std::shared_ptr<ActivityStore> store,
                           SettingsStore settings, std::shared_ptr<FocusSampler> sampler, TrackerHooks hooks,
                           std::function<std::uint64_t()> steady_ms)
    : coach_(std::move(coach)),
      store_(std::move(store)),
      settings_(std::move(settings)),
      sampler_(std::move(sampler)),
      hooks_(std::move(hooks)),
      steady_ms_(std::move(steady_ms)),
      receiver_(store_->subscribe()),
      last_tick_(steady_ms_()),
      last_minute_(coach_->now() / kMinuteMs) {}

void FocusTracker::run(const std::shared_ptr<FocusWaiter>& waiter) {
  // Both callbacks hold the waiter weakly, so a ring that comes after it is gone does nothing.
  std::weak_ptr<FocusWaiter> weak = waiter;
  const auto ring = [weak] {
    if (std::shared_ptr<FocusWaiter> held = weak.lock()) held->ring();
  };
  auto saved = std::make_shared<std::atomic<bool>>(false);
  on_settings_stored(settings_, [ring, saved] {
    // The flag is set before the ring; the other way round, the thread could wake, find no flag
    // and go back to sleep on the old plan.
    saved->store(true);
    ring();
  });
  while (run_pass()) {
    planned_wait_ = next_wait_ms_;
    // The deadline is fixed once per pass. A wake that needs no pass sleeps only for what is left:
    // with 57 s planned and another source's card after 1 s, 56 s more.
    const std::uint64_t due = steady_ms_() + next_wait_ms_;
    std::uint64_t wait = next_wait_ms_;
    for (;;) {
      // Every store event rings; one about other sources' cards leaves the
      // plan as it was.
      receiver_.on_ready(ring);
      const bool woken = waiter->wait(wait, next_wake_);
      receiver_.cancel_on_ready();
      if (!woken || waiter->saw_change() || saved->exchange(false)) break;
      const std::optional<bool> concerned = take_store_events();
      if (!concerned) return;
      const std::uint64_t now = steady_ms_();
      if (*concerned || now >= due) break;
      wait = due - now;
    }
  }
}

bool FocusTracker::run_pass() {
  // Buttons come before the end check, so an "extend" that is waiting when the session falls due
  // still prolongs it in this pass.
  if (!handle_buttons()) return false;
  end_session_if_due();
  show_phone_summary();

  const FocusSettings settings = snapshot_settings(settings_).focus;
  const std::uint64_t steady = steady_ms_();
  // A pass later than planned (a stalled thread) counts a few seconds more
  // at most.
  const std::uint64_t elapsed = std::min(since(steady, last_tick_), planned_wait_ + kLongestUsageSliceMs);
  last_tick_ = steady;
  // Cleared so that a caller driving passes itself gets the bare 5 s limit: a gap of 30 s then
  // counts as 5 s.
  planned_wait_ = 0;
  const std::optional<ForegroundApp> front = sampler_->foreground();
  const std::uint64_t idle = sampler_->idle_ms();
  const std::uint64_t idle_threshold = std::uint64_t{settings.idle_minutes} * 60'000;

  // The time since the pass before belongs to what was in front then: a
  // change of the active window wakes the thread for a pass of its own.
  const bool away = idle >= idle_threshold;
  if (!counted_name_.empty() && settings.track_usage && !away) {
    // Back after being away: only the time since the last input is known
    // to be the user's.
    coach_->history().add_app_usage(counted_name_, was_away_ ? std::min(elapsed, idle) : elapsed);
  }
  was_away_ = away;
  std::string shown_name;
  // An empty name makes the next pass book nothing: no window in front, usage tracking off, or a
  // program from the list above.
  counted_name_.clear();
  if (front) {
    const std::string stem = to_lower(exe_stem(front->exe));
    if (std::find(kNotCounted.begin(), kNotCounted.end(), stem) == kNotCounted.end()) {
      shown_name = display_name(front->exe);
      if (settings.track_usage) counted_name_ = shown_name;
    }
  }

  handle_distraction(front, shown_name, settings);

  const std::uint64_t now = coach_->now();
  // Compared for inequality, so a clock set back also brings a flush. The time booked above is
  // already part of it.
  if (now / kMinuteMs != last_minute_) {
    last_minute_ = now / kMinuteMs;
    coach_->history().flush_usage_history();
    if (hooks_.every_minute) hooks_.every_minute(front, idle);
  }
  plan_next_wait(now, !counted_name_.empty(), idle, idle_threshold, settings);
  return true;
}

void FocusTracker::plan_next_wait(std::uint64_t now, bool counting, std::uint64_t idle, std::uint64_t idle_threshold,
                                  const FocusSettings& settings) {
  // Anything due now was done by this pass; a clock that disagrees by a few
  // milliseconds must not make the thread spin.
  constexpr std::uint64_t kShortestWaitMs = 10;
  // From 1 to 60,000 ms; exactly on the minute it is the full 60 s, and the steps below can only
  // shorten it.
  std::uint64_t wait = kMinuteMs - now % kMinuteMs;
  const auto until = [&wait, kShortestWaitMs](std::uint64_t ms) {
    wait = std::min(wait, std::max(ms, kShortestWaitMs));
  };
  if (counting && idle < idle_threshold) {
    // A second before the minute, so that time before midnight goes to its
    // own day as with a pass every second.
    if (wait > 1'000) until(wait - 1'000);
    // A second before the user counts as away, then at that moment.
    const std::uint64_t left = idle_threshold - idle;
    until(left > 1'000 ? left - 1'000 : left);
  }
  const std::optional<FocusSession> session = coach_->current_focus_session();
  if (session) until(since(session->ends_at, now));
  if (nudge_.kind == Nudge::Kind::seen) until(since(nudge_.since + kNudgeAfterMs, now));
  if (nudge_.kind == Nudge::Kind::nudged) until(since(nudge_.since + kNudgeAgainAfterMs, now));
  for (const auto& [hit, end] : allowed_until_) until(since(end, now));
  next_wait_ms_ = wait;
  next_wake_.names = session && session->kind == SessionKind::focus &&
                     settings.distraction_mode != DistractionMode::off && !settings.blocklist.empty();
  // The time counts again from the user's return.
  next_wake_.input = counting && idle >= idle_threshold;
}

bool FocusTracker::handle_buttons() { return take_store_events().has_value(); }

std::optional<bool> FocusTracker::take_store_events() {
  bool concerned = false;
  for (;;) {
    Received<ServerEvent> received = receiver_.try_recv();
    // Closed outranks whatever was read before it: the caller has to stop even if a press was just
    // handled.
    if (std::holds_alternative<Closed>(received)) return std::nullopt;
    if (std::holds_alternative<Empty>(received)) return concerned;
    if (std::holds_alternative<Lagged>(received)) {
      concerned = true;  // what was missed may have been ours
      continue;
    }
    const ServerEvent& event = std::get<ServerEvent>(received);
    if (const auto* pressed = std::get_if<ActionInvoked>(&event)) {
      if (pressed->source != kFocusSource) continue;
      handle_action(pressed->action_id);
      concerned = true;
    } else if (const auto* updated = std::get_if<ActivityUpdated>(&event)) {
      concerned = concerned || updated->activity.source == kFocusSource;
    } else if (const auto* removed = std::get_if<ActivityRemoved>(&event)) {
      // The coach's cards are all named after it.
      concerned = concerned || removed->id.starts_with(kFocusCardId);
    }
  }
}

void FocusTracker::handle_action(std::string_view action) {
  if (action == "details") {
    if (hooks_.open_settings_page) hooks_.open_settings_page("focus");
  } else if (action == "allow") {
    // The nudge state stays as it is: later in the same pass the hit is found to be allowed and
    // clear_nudge resets it, without touching the store because the card no longer counts as
    // shown. The allowance is kept by hit, so it covers other windows too.
    nudge_shown_ = false;
    if (last_nudge_) {
      allowed_until_[last_nudge_->hit] = coach_->now() + kAllowForMs;
      last_nudge_.reset();
    }
    store_->remove(kNudgeCardId, RemovalReason::dismissed);
  } else if (action == "back") {
    nudge_shown_ = false;
    // Starting again from none means that a return to the window must last 3 s once more and then
    // counts as a new distraction.
    nudge_ = Nudge{};
    if (last_nudge_) {
      sampler_->minimise(last_nudge_->window);
      last_nudge_.reset();
    }
    store_->remove(kNudgeCardId, RemovalReason::dismissed);
  } else if (action == "end") {
    coach_->stop_focus_session();
  } else if (action == "break") {
    start_from_button(FocusStartRequest{.kind = SessionKind::break_});
  } else if (action == "again") {
    start_from_button(FocusStartRequest{.label = coach_->last_label()});
  } else if (action == "extend") {
    extend_session();
  }
}

void FocusTracker::start_from_button(const FocusStartRequest& request) {
  auto started = coach_->start_focus_session(request);
  if (!started) {
    fmt::print(stderr, "[pivra] focus action failed: {}\n", started.error().message);
    std::fflush(stderr);
  }
}

void FocusTracker::extend_session() {
  LockedFocusSession locked = coach_->lock_focus_session();
  std::optional<FocusSession>& slot = locked.slot();
  if (!slot) return;
  const std::uint64_t now = coach_->now();
  // Up to five minutes more, never past four hours in all; pressed after the
  // planned end it only brings the end up to now.
  const std::uint64_t base = std::max(slot->ends_at, now);
  // Clamps the four-hour mark between the current end and five minutes past it. A session of 25
  // minutes goes to 30, one of 239 goes to 240, and a further press leaves it at 240.
  slot->ends_at = std::clamp(slot->started_at + kMaxSessionSpanMs, base, base + std::uint64_t{kExtendMinutes} * 60'000);
  const SessionChange change = locked.changed();
  locked.unlock();
  coach_->publish_session_change(change, build_focus_card(*change.session));
}

void FocusTracker::end_session_if_due() {
  LockedFocusSession locked = coach_->lock_focus_session();
  std::optional<FocusSession>& slot = locked.slot();
  const std::uint64_t now = coach_->now();
  std::optional<SessionChange> change;
  std::optional<FocusRecord> record;
  if (slot && now >= slot->ends_at) {
    // The record has to be made before the slot is emptied. A break leaves no record, and that is
    // what picks the card below.
    if (slot->kind == SessionKind::focus) record = finish_focus_session(*slot, now, true);
    slot.reset();
    change = locked.changed();
  }
  locked.unlock();

  const FocusSettings settings = snapshot_settings(coach_->settings()).focus;
  if (!change) return;
  if (!record) {
    coach_->publish_session_change(*change, break_over_card(settings.focus_minutes));
    return;
  }
  // Recorded before the day is read, so that the total on the card includes this session.
  coach_->history().record_focus_session(*record);
  const DayUsage today = coach_->history().read_today_usage();
  store_->remove(kNudgeCardId, RemovalReason::deleted);
  coach_->publish_session_change(*change,
                                 session_complete_card(*record, focused_ms(today.sessions), settings.break_minutes));
}

void FocusTracker::show_phone_summary() {
  const std::optional<FocusSession> session = coach_->current_focus_session();
  // Leaving before the tally is taken lets it grow until focus is over, since taking it empties
  // it.
  if (session && session->kind == SessionKind::focus) return;
  const PhoneTally tally = coach_->take_phone_tally();
  if (std::optional<ActivityInput> card = phone_summary_card(tally.per_app)) coach_->push_focus_card(*card);
}

void FocusTracker::clear_nudge() {
  nudge_ = Nudge{};
  // False after a window was minimised by the tracker, so that card stays when the window is no
  // longer in front.
  if (!nudge_shown_) return;
  nudge_shown_ = false;
  store_->remove(kNudgeCardId, RemovalReason::deleted);
}

void FocusTracker::handle_distraction(const std::optional<ForegroundApp>& front, const std::string& shown_name,
                                      const FocusSettings& settings) {
  const std::optional<FocusSession> session = coach_->current_focus_session();
  std::optional<std::string> hit;
  std::string process_stem;
  if (front) {
    process_stem = to_lower(exe_stem(front->exe));
    hit = find_blocklist_hit(settings.blocklist, process_stem, to_lower(front->title));
  }
  const std::uint64_t now = coach_->now();
  std::erase_if(allowed_until_, [now](const auto& entry) { return entry.second <= now; });

  const bool actionable = hit && session && session->kind == SessionKind::focus &&
                          settings.distraction_mode != DistractionMode::off && !allowed_until_.contains(*hit);
  if (!actionable) {
    clear_nudge();
    return;
  }
  // The front window is known to be set here, since a hit is found only with one. A new window or
  // another hit starts the 3 s afresh.
  if (nudge_.kind == Nudge::Kind::none || nudge_.window != front->window || nudge_.hit != *hit) {
    nudge_ = Nudge{Nudge::Kind::seen, *hit, front->window, now};
    return;
  }
  const bool first = nudge_.kind == Nudge::Kind::seen;
  const std::uint64_t wait = first ? kNudgeAfterMs : kNudgeAgainAfterMs;
  if (since(now, nudge_.since) < wait) return;

  nudge_ = Nudge{Nudge::Kind::nudged, *hit, front->window, now};
  last_nudge_ = Target{front->window, *hit};
  nudge_shown_ = true;
  // Only the step from seen to nudged counts a distraction; the repeats every two minutes show the
  // card again without adding to the number.
  if (first) {
    LockedFocusSession locked = coach_->lock_focus_session();
    std::optional<FocusSession> counted = count_distraction(locked.slot());
    std::optional<SessionChange> change;
    if (counted) change = locked.changed();
    locked.unlock();
    if (change) coach_->publish_session_change(*change, build_focus_card(*counted));
  }
  // The program's own name is used when the program itself is the hit: "steam" can give "Steam
  // Client". For a match in the title, such as "youtube" in Firefox, the entry is shown as
  // "Youtube".
  const std::string name =
      normalize_app_name(*hit) == process_stem && !shown_name.empty() ? shown_name : capitalised(*hit);
  const std::uint64_t left = since(session->ends_at, now);
  if (settings.distraction_mode == DistractionMode::minimize) {
    sampler_->minimise(front->window);
    nudge_shown_ = false;
    nudge_ = Nudge{};
    coach_->push_focus_card(nudge_card(name, left, NudgeForm::minimised));
  } else {
    coach_->push_focus_card(nudge_card(name, left, NudgeForm::warn));
  }
}

std::string FocusTracker::display_name(const std::string& exe) {
  // Kept for the tracker's lifetime, so the sampler is asked once per path, whatever it answered.
  auto cached = name_cache_.find(exe);
  if (cached != name_cache_.end()) return cached->second;
  std::string name = sampler_->display_name(exe);
  name_cache_.emplace(exe, name);
  return name;
}

} // namespace pivra

#include "app/focus/focus_tracker.h"

#include <algorithm>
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

std::uint64_t since(std::uint64_t now, std::uint64_t then) { return now > then ? now - then : 0; }

// The first character upper-cased (Unicode mapping), the rest as it is.
std::string capitalised(std::string_view text) {
  std::size_t first = 1;
  while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80) ++first;
  if (text.empty()) return std::string();
  return to_upper(text.substr(0, first)) + std::string(text.substr(first));
}

} // namespace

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
      last_tick_(steady_ms_()) {}

void FocusTracker::run(const std::function<void()>& sleep) {
  while (run_pass()) sleep();
}

bool FocusTracker::run_pass() {
  if (!handle_buttons()) return false;
  end_session_if_due();
  show_phone_summary();

  const FocusSettings settings = snapshot_settings(settings_).focus;
  const std::uint64_t steady = steady_ms_();
  const std::uint64_t elapsed = std::min(since(steady, last_tick_), kLongestUsageSliceMs);
  last_tick_ = steady;
  const std::optional<ForegroundApp> front = sampler_->foreground();
  const std::uint64_t idle = sampler_->idle_ms();
  const std::uint64_t idle_threshold = std::uint64_t{settings.idle_minutes} * 60'000;

  std::string shown_name;
  if (front) {
    const std::string stem = to_lower(exe_stem(front->exe));
    if (std::find(kNotCounted.begin(), kNotCounted.end(), stem) == kNotCounted.end()) {
      shown_name = display_name(front->exe);
      if (idle < idle_threshold && settings.track_usage) coach_->history().add_app_usage(shown_name, elapsed);
    }
  }

  handle_distraction(front, shown_name, settings);

  if (++tick_count_ % kPassesPerFlush == 0) {
    coach_->history().flush_usage_history();
    if (hooks_.every_minute) hooks_.every_minute(front, idle);
  }
  return true;
}

bool FocusTracker::handle_buttons() {
  for (;;) {
    Received<ServerEvent> received = receiver_.try_recv();
    if (std::holds_alternative<Closed>(received)) return false;
    if (std::holds_alternative<Empty>(received)) return true;
    if (std::holds_alternative<Lagged>(received)) continue;
    const auto* pressed = std::get_if<ActionInvoked>(&std::get<ServerEvent>(received));
    if (pressed && pressed->source == kFocusSource) handle_action(pressed->action_id);
  }
}

void FocusTracker::handle_action(std::string_view action) {
  if (action == "details") {
    if (hooks_.open_settings_page) hooks_.open_settings_page("focus");
  } else if (action == "allow") {
    nudge_shown_ = false;
    if (last_nudge_) {
      allowed_until_[last_nudge_->hit] = coach_->now() + kAllowForMs;
      last_nudge_.reset();
    }
    store_->remove(kNudgeCardId, RemovalReason::dismissed);
  } else if (action == "back") {
    nudge_shown_ = false;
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
  coach_->history().record_focus_session(*record);
  const DayUsage today = coach_->history().read_today_usage();
  store_->remove(kNudgeCardId, RemovalReason::deleted);
  coach_->publish_session_change(*change,
                                 session_complete_card(*record, focused_ms(today.sessions), settings.break_minutes));
}

void FocusTracker::show_phone_summary() {
  const std::optional<FocusSession> session = coach_->current_focus_session();
  if (session && session->kind == SessionKind::focus) return;
  const PhoneTally tally = coach_->take_phone_tally();
  if (std::optional<ActivityInput> card = phone_summary_card(tally.per_app)) coach_->push_focus_card(*card);
}

void FocusTracker::clear_nudge() {
  nudge_ = Nudge{};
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
  if (first) {
    LockedFocusSession locked = coach_->lock_focus_session();
    std::optional<FocusSession> counted = count_distraction(locked.slot());
    std::optional<SessionChange> change;
    if (counted) change = locked.changed();
    locked.unlock();
    if (change) coach_->publish_session_change(*change, build_focus_card(*counted));
  }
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
  auto cached = name_cache_.find(exe);
  if (cached != name_cache_.end()) return cached->second;
  std::string name = sampler_->display_name(exe);
  name_cache_.emplace(exe, name);
  return name;
}

} // namespace pivra

/*
 * Runs focus sessions and breaks: a start or stop changes the session slot under its lock, takes a
 * numbered copy of it, and only after unlocking records the ended session and publishes the copy
 * to the file and the card store. The numbers let a late publication be recognised and skipped.
 * Restoring at start-up fills the slot from the file without publishing. The phone tally looks at
 * the slot to decide whether to count, while calendar claims are independent of it.
 */
#include "app/focus/focus_coach.h"

#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "app/focus/focus_card.h"
#include "core/focus/focus_label.h"
#include "core/focus/session_rules.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::uint64_t kCalendarStartMemoryMs = 86'400'000;
constexpr std::string_view kNoAppName = "Phone";

} // namespace

LockedFocusSession::LockedFocusSession(FocusCoach& coach) : coach_(&coach), lock_(coach.session_lock_) {}

std::optional<FocusSession>& LockedFocusSession::slot() { return coach_->session_; }

// Call this with the lock held and after the slot is updated: the change carries a copy of the
// slot as it is now, and the numbers must follow the order of the slot changes.
SessionChange LockedFocusSession::changed() { return SessionChange{++coach_->session_changes_, coach_->session_}; }

FocusCoach::FocusCoach(SettingsStore settings, std::shared_ptr<UsageHistory> history,
                       const std::filesystem::path& usage_dir, std::shared_ptr<ActivityStore> store,
                       std::function<std::uint64_t()> now)
    : settings_(std::move(settings)),
      history_(std::move(history)),
      session_file_(usage_dir / "focus-session.json"),
      report_path_(usage_dir / "focus-report.json"),
      store_(std::move(store)),
      now_(std::move(now)) {}

std::optional<FocusSession> FocusCoach::current_focus_session() {
  std::lock_guard lock(session_lock_);
  return session_;
}

Result<FocusStatus> FocusCoach::start_focus_session(const FocusStartRequest& request) {
  const SessionKind kind = request.kind.value_or(SessionKind::focus);
  const FocusSettings settings = snapshot_settings(settings_).focus;
  const std::uint32_t minutes =
      request.minutes.value_or(kind == SessionKind::focus ? settings.focus_minutes : settings.break_minutes);
  if (kind == SessionKind::focus) {
    std::lock_guard lock(label_lock_);
    last_label_ = request.label;
  }

  LockedFocusSession locked = lock_focus_session();
  const std::uint64_t now = now_();
  if (minutes < kMinSessionMinutes || minutes > kMaxSessionMinutes) return Error{std::string(kMinutesRangeError)};
  // The old session has to be ended before the slot is overwritten, since its record is made from
  // the slot.
  std::optional<FocusRecord> ended = end_focus_session(locked.slot(), now);
  FocusSession session;
  session.kind = kind;
  session.label = clean_focus_label(request.label, kind);
  session.started_at = now;
  session.ends_at = now + std::uint64_t{minutes} * 60'000;
  locked.slot() = session;
  const SessionChange change = locked.changed();
  // Released before the store is called: a store hook may stop the session from inside this start
  // and would block on this lock.
  locked.unlock();

  if (ended) history_->record_focus_session(*ended);
  store_->remove(kNudgeCardId, RemovalReason::deleted);
  publish_session_change(change, build_focus_card(session));
  return read_focus_status();
}

FocusStatus FocusCoach::stop_focus_session() {
  LockedFocusSession locked = lock_focus_session();
  std::optional<FocusRecord> ended = end_focus_session(locked.slot(), now_());
  // Numbered even when nothing ran, so a stop still outranks an earlier start that has yet to
  // publish.
  const SessionChange change = locked.changed();
  locked.unlock();

  if (ended) history_->record_focus_session(*ended);
  publish_session_change(change, std::nullopt);
  store_->remove(kNudgeCardId, RemovalReason::deleted);
  return read_focus_status();
}

FocusStatus FocusCoach::read_focus_status() {
  const DayUsage today = history_->read_today_usage();
  return focus_status(today.sessions, current_focus_session());
}

void FocusCoach::save_focus_session(const SessionChange& change) { session_file_.save(change); }

void FocusCoach::publish_session_change(const SessionChange& change, const std::optional<ActivityInput>& card) {
  std::lock_guard lock(publish_lock_);
  // If stop number 5 is published first, start number 4 arrives late and returns here, leaving
  // neither its file nor its card. The check and the writes share one lock, so no other
  // publication can come between them.
  if (change.number < published_) return;
  published_ = change.number;
  save_focus_session(change);
  if (card) {
    push_focus_card(*card);
  } else {
    store_->remove(kFocusCardId, RemovalReason::deleted);
  }
}

void FocusCoach::push_focus_card(const ActivityInput& card) {
  auto stored = store_->upsert(card, false);
  if (!stored) {
    fmt::print(stderr, "[pivra] focus activity rejected: {}\n", stored.error().text());
    std::fflush(stderr);
  }
}

void FocusCoach::restore_focus_session() {
  std::optional<FocusSession> stored = session_file_.read();
  LockedFocusSession locked = lock_focus_session();
  const std::uint64_t now = now_();
  // The order of start and end is tested first so that the subtraction cannot wrap. A session
  // already in the slot wins over the stored one.
  const bool valid = stored && stored->started_at < stored->ends_at && stored->started_at <= now &&
                     stored->ends_at - stored->started_at <= kMaxSessionSpanMs && !locked.slot();
  if (!valid) {
    // The change copies the slot: when that is empty the file is deleted, and when a session has
    // already been started that one is saved instead.
    const SessionChange drop = locked.changed();
    locked.unlock();
    save_focus_session(drop);
    return;
  }
  FocusSession session = std::move(*stored);
  session.label = clean_focus_label(session.label, session.kind);

  if (now >= session.ends_at) {
    // It ran out while the application was not running.
    std::optional<FocusRecord> finished;
    // Recorded as completed and ending at its own end time, not at now: a focus session from 85 to
    // 60 minutes ago counts 25 minutes. A break leaves no record.
    if (session.kind == SessionKind::focus) finished = finish_focus_session(session, now, true);
    const SessionChange drop = locked.changed();
    locked.unlock();
    if (finished) history_->record_focus_session(*finished);
    save_focus_session(drop);
    return;
  }

  // No change is numbered or saved here, as the file already holds this session.
  locked.slot() = session;
  locked.unlock();
  if (session.kind == SessionKind::focus) {
    std::lock_guard lock(label_lock_);
    last_label_ = session.label;
  }
  push_focus_card(build_focus_card(session));
}

std::optional<std::string> FocusCoach::last_label() {
  std::lock_guard lock(label_lock_);
  return last_label_;
}

bool FocusCoach::note_phone_during_focus(std::string_view card_id, std::string_view app) {
  if (!snapshot_settings(settings_).focus.quiet_phone) return false;
  {
    std::lock_guard lock(session_lock_);
    if (!session_ || session_->kind != SessionKind::focus) return false;
  }
  const std::string_view trimmed = trim_white_space(app);
  const std::string name(trimmed.empty() ? kNoAppName : trimmed);
  std::lock_guard lock(tally_lock_);
  // insert reports whether the id is new; a repeated card is still held back but adds nothing to
  // the count.
  if (tally_.counted.insert(std::string(card_id)).second) {
    std::uint32_t& count = tally_.per_app[name];
    if (count < std::numeric_limits<std::uint32_t>::max()) ++count;
  }
  return true;
}

PhoneTally FocusCoach::take_phone_tally() {
  std::lock_guard lock(tally_lock_);
  PhoneTally taken;
  std::swap(taken, tally_);
  return taken;
}

bool FocusCoach::claim_calendar_focus_start(std::string_view occurrence_key, std::uint64_t start,
                                            std::uint64_t now) {
  std::lock_guard lock(calendar_lock_);
  // A start still ahead of now would wrap the unsigned subtraction, so such an entry is kept
  // without computing its age.
  std::erase_if(calendar_starts_,
                [now](const auto& entry) { return now >= entry.second && now - entry.second >= kCalendarStartMemoryMs; });
  return calendar_starts_.emplace(std::string(occurrence_key), start).second;
}

} // namespace pivra

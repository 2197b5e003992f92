/*
 * Turns the running session and a day's finished records into new records, counts and totals. The
 * slot is an optional that the caller owns: counting changes it in place, ending empties it.
 * end_focus_session builds its record through finish_focus_session, and focus_status gets its
 * total from focused_ms. Sums and counts stop at their type's maximum instead of wrapping.
 */
#include "core/focus/session_rules.h"

#include <algorithm>
#include <limits>

namespace pivra {

std::optional<FocusSession> count_distraction(std::optional<FocusSession>& slot) {
  if (!slot || slot->kind != SessionKind::focus) return std::nullopt;
  if (slot->distractions < std::numeric_limits<std::uint32_t>::max()) ++slot->distractions;
  return *slot;
}

FocusRecord finish_focus_session(const FocusSession& session, std::uint64_t now, bool completed) {
  // Raising an end that lies before the start keeps std::clamp's bounds in order, which it
  // requires, and keeps the unsigned subtraction for planned_ms from wrapping.
  const std::uint64_t ends_at = std::max(session.ends_at, session.started_at);
  FocusRecord record;
  record.label = session.label;
  record.started_at = session.started_at;
  record.ended_at = std::clamp(now, session.started_at, ends_at);
  record.planned_ms = ends_at - session.started_at;
  record.completed = completed;
  record.distractions = session.distractions;
  return record;
}

std::optional<FocusRecord> end_focus_session(std::optional<FocusSession>& slot, std::uint64_t now) {
  std::optional<FocusSession> session;
  // The swap comes before any check, so the slot is emptied even when a break or a too short
  // session returns nothing.
  session.swap(slot);
  if (!session || session->kind != SessionKind::focus) return std::nullopt;
  FocusRecord record = finish_focus_session(*session, now, false);
  if (record.ended_at - record.started_at < kMinKeptSessionMs) return std::nullopt;
  return record;
}

std::uint64_t focused_ms(std::span<const FocusRecord> records) {
  std::uint64_t total = 0;
  for (const FocusRecord& record : records) {
    if (record.ended_at <= record.started_at) continue;
    const std::uint64_t span = record.ended_at - record.started_at;
    // The room left is compared first, because total + span could itself wrap.
    total = span > std::numeric_limits<std::uint64_t>::max() - total ? std::numeric_limits<std::uint64_t>::max()
                                                                     : total + span;
  }
  return total;
}

FocusStatus focus_status(std::span<const FocusRecord> today, std::optional<FocusSession> session) {
  FocusStatus status;
  status.session = std::move(session);
  status.focused_today_ms = focused_ms(today);
  status.sessions_today = static_cast<std::uint32_t>(
      std::min<std::size_t>(today.size(), std::numeric_limits<std::uint32_t>::max()));
  return status;
}

} // namespace pivra

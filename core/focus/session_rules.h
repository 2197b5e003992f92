#pragma once
// The rules every caller applies to the running session. Plain functions on
// values: the caller passes the time in and holds whatever lock guards the
// session slot.

#include <cstdint>
#include <optional>
#include <span>

#include "core/focus/focus_records.h"

namespace pivra {

// A focus session ended early is kept only when it ran at least this long.
inline constexpr std::uint64_t kMinKeptSessionMs = 60'000;

// Adds one distraction to a running focus session and returns its new state;
// nothing (and no change) for an empty slot or a break.
std::optional<FocusSession> count_distraction(std::optional<FocusSession>& slot);

// The record of `session` ended at `now`: the end clamped into
// [started_at, ends_at], the planned span as it stands.
FocusRecord finish_focus_session(const FocusSession& session, std::uint64_t now, bool completed);

// Empties the slot. A focus session that ran at least a minute (counted up to
// its planned end) becomes a record that did not complete; a break or a
// shorter session gives nothing.
std::optional<FocusRecord> end_focus_session(std::optional<FocusSession>& slot, std::uint64_t now);

// The focused time of a day's records (a record that ends before it starts
// adds nothing), saturating.
std::uint64_t focused_ms(std::span<const FocusRecord> records);

// The state reply for a day's records and the running session.
FocusStatus focus_status(std::span<const FocusRecord> today, std::optional<FocusSession> session);

} // namespace pivra

#pragma once
// The focus coach's records: the running session (a focus session or a
// break), a finished focus session, the state reply, one day of usage
// history and the request that starts a session. Plain values shared by the
// application, which owns them, and the command-line tool, which reads them.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pivra {

enum class SessionKind : std::uint8_t { focus, break_ };

std::string_view name_of(SessionKind kind);  // "focus", "break"
std::span<const std::string_view> session_kind_names();

// A session never spans more than four hours.
inline constexpr std::uint64_t kMaxSessionSpanMs = 14'400'000;
// The longest session a start may ask for, and the shortest.
inline constexpr std::uint32_t kMinSessionMinutes = 1;
inline constexpr std::uint32_t kMaxSessionMinutes = 240;

struct FocusSession {
  SessionKind kind = SessionKind::focus;
  std::string label{};          // always the output of clean_focus_label
  std::uint64_t started_at = 0; // ms since the Unix epoch
  std::uint64_t ends_at = 0;    // the planned end; after started_at
  std::uint32_t distractions = 0;
  bool operator==(const FocusSession&) const = default;
};

// One finished focus session; breaks never become records.
struct FocusRecord {
  std::string label{};
  std::uint64_t started_at = 0;
  std::uint64_t ended_at = 0;    // within [started_at, the session's ends_at]
  std::uint64_t planned_ms = 0;  // ends_at - started_at when it ended, extensions included
  bool completed = false;        // ran to its planned end
  std::uint32_t distractions = 0;
  bool operator==(const FocusRecord&) const = default;
};

struct FocusStatus {
  std::optional<FocusSession> session{};  // the running session or break
  std::uint64_t focused_today_ms = 0;
  std::uint32_t sessions_today = 0;
  bool operator==(const FocusStatus&) const = default;
};

// One local calendar day: milliseconds in front per application name (in
// byte order of the names) and the focus sessions finished that day.
struct DayUsage {
  std::string date{};  // "%Y-%m-%d"
  std::map<std::string, std::uint64_t> apps{};
  std::vector<FocusRecord> sessions{};
  bool operator==(const DayUsage&) const = default;
};

// What starts a session; each part may be left out (no minutes: the
// settings' length; no kind: a focus session).
struct FocusStartRequest {
  std::optional<std::uint32_t> minutes{};
  std::optional<std::string> label{};
  std::optional<SessionKind> kind{};
  bool operator==(const FocusStartRequest&) const = default;
};

} // namespace pivra

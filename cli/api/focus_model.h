#pragma once
// The focus and usage records of the local API as the command-line tool
// holds them, their strict readers, and the body of a focus start.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_reader.h"

namespace pivra::cli {

enum class SessionKind : std::uint8_t { focus, break_ };

std::string_view name_of(SessionKind kind);  // "focus", "break"
std::span<const std::string_view> session_kind_names();

struct FocusSession {
  SessionKind kind = SessionKind::focus;
  std::string label{};
  std::uint64_t started_at = 0;
  std::uint64_t ends_at = 0;
  std::uint32_t distractions = 0;  // absent reads as 0
  bool operator==(const FocusSession&) const = default;
};

struct FocusStatus {
  std::optional<FocusSession> session{};  // absent or null: no session runs
  std::uint64_t focused_today_ms = 0;
  std::uint32_t sessions_today = 0;
  bool operator==(const FocusStatus&) const = default;
};

// One finished session; every key is required.
struct FocusRecord {
  std::string label{};
  std::uint64_t started_at = 0;
  std::uint64_t ended_at = 0;
  std::uint64_t planned_ms = 0;
  bool completed = false;
  std::uint32_t distractions = 0;
  bool operator==(const FocusRecord&) const = default;
};

// One day of history; every key may be absent. `apps` is kept in byte order
// of the names; a name given twice keeps its later value.
struct DayUsage {
  std::string date{};  // "%Y-%m-%d"
  std::map<std::string, std::uint64_t> apps{};
  std::vector<FocusRecord> sessions{};
  bool operator==(const DayUsage&) const = default;
};

// Body of POST /v1/focus; each key is left out when it holds no value.
struct FocusStartRequest {
  std::optional<std::uint32_t> minutes{};
  std::optional<std::string> label{};
  std::optional<SessionKind> kind{};
  bool operator==(const FocusStartRequest&) const = default;
};

JsonResult<SessionKind> read_session_kind(const JsonValue& value);
JsonResult<FocusSession> read_focus_session(const JsonValue& value);
JsonResult<FocusStatus> read_focus_status(const JsonValue& value);
JsonResult<FocusRecord> read_focus_record(const JsonValue& value);
JsonResult<DayUsage> read_day_usage(const JsonValue& value);
JsonResult<std::vector<DayUsage>> read_day_usage_list(const JsonValue& value);

// Compact: {"minutes":25,"label":"x","kind":"focus"}; nothing set gives {}.
std::string write_focus_start_json(const FocusStartRequest& request);

} // namespace pivra::cli

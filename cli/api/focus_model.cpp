#include "cli/api/focus_model.h"

#include <array>

#include "core/json/json_writer.h"

namespace pivra::cli {
namespace {

constexpr std::array<std::string_view, 2> kSessionKindNames{"focus", "break"};
constexpr std::array<std::string_view, 5> kSessionKeys{"kind", "label", "started_at", "ends_at", "distractions"};
constexpr std::array<std::string_view, 3> kStatusKeys{"session", "focused_today_ms", "sessions_today"};
constexpr std::array<std::string_view, 6> kRecordKeys{"label",      "started_at", "ended_at",
                                                      "planned_ms", "completed",  "distractions"};
constexpr std::array<std::string_view, 3> kDayKeys{"date", "apps", "sessions"};

JsonResult<std::map<std::string, std::uint64_t>> read_app_times(const JsonValue& value) {
  if (value.kind != JsonKind::object) return invalid_type_error(value, "a map");
  std::map<std::string, std::uint64_t> apps;
  for (const auto& member : value.members) {
    auto ms = read_u64(member.value);
    if (!ms) {
      JsonError error = ms.take_error();
      return std::move(prefix_path_key(error, member.key));
    }
    apps[member.key] = *ms;
  }
  return apps;
}

} // namespace

std::string_view name_of(SessionKind kind) { return kSessionKindNames[static_cast<std::size_t>(kind)]; }
std::span<const std::string_view> session_kind_names() { return kSessionKindNames; }

JsonResult<SessionKind> read_session_kind(const JsonValue& value) {
  return enum_reader<SessionKind>(kSessionKindNames)(value);
}

JsonResult<FocusSession> read_focus_session(const JsonValue& value) {
  JsonObjectReader r(value, "struct FocusSession", kSessionKeys, UnknownKeys::skip);
  FocusSession session;
  session.kind = r.get("kind", Need::required, read_session_kind).value_or(SessionKind::focus);
  session.label = r.get("label", Need::required, read_string).value_or("");
  session.started_at = r.get("started_at", Need::required, read_u64).value_or(0);
  session.ends_at = r.get("ends_at", Need::required, read_u64).value_or(0);
  session.distractions = r.get("distractions", Need::defaulted, read_u32).value_or(0);
  return r.finish(std::move(session));
}

JsonResult<FocusStatus> read_focus_status(const JsonValue& value) {
  JsonObjectReader r(value, "struct FocusStatus", kStatusKeys, UnknownKeys::skip);
  FocusStatus status;
  status.session = r.get("session", Need::optional, read_focus_session);
  status.focused_today_ms = r.get("focused_today_ms", Need::required, read_u64).value_or(0);
  status.sessions_today = r.get("sessions_today", Need::required, read_u32).value_or(0);
  return r.finish(std::move(status));
}

JsonResult<FocusRecord> read_focus_record(const JsonValue& value) {
  JsonObjectReader r(value, "struct FocusRecord", kRecordKeys, UnknownKeys::skip);
  FocusRecord record;
  record.label = r.get("label", Need::required, read_string).value_or("");
  record.started_at = r.get("started_at", Need::required, read_u64).value_or(0);
  record.ended_at = r.get("ended_at", Need::required, read_u64).value_or(0);
  record.planned_ms = r.get("planned_ms", Need::required, read_u64).value_or(0);
  record.completed = r.get("completed", Need::required, read_bool).value_or(false);
  record.distractions = r.get("distractions", Need::required, read_u32).value_or(0);
  return r.finish(std::move(record));
}

JsonResult<DayUsage> read_day_usage(const JsonValue& value) {
  JsonObjectReader r(value, "struct DayUsage", kDayKeys, UnknownKeys::skip);
  DayUsage day;
  day.date = r.get("date", Need::defaulted, read_string).value_or("");
  if (auto apps = r.get("apps", Need::defaulted, read_app_times)) day.apps = std::move(*apps);
  if (auto sessions = r.get("sessions", Need::defaulted, list_reader(read_focus_record))) {
    day.sessions = std::move(*sessions);
  }
  return r.finish(std::move(day));
}

JsonResult<std::vector<DayUsage>> read_day_usage_list(const JsonValue& value) {
  return read_list(value, read_day_usage);
}

std::string write_focus_start_json(const FocusStartRequest& request) {
  JsonWriter out;
  out.begin_object();
  if (request.minutes) {
    out.key("minutes");
    out.unsigned_integer(*request.minutes);
  }
  if (request.label) {
    out.key("label");
    out.string(*request.label);
  }
  if (request.kind) {
    out.key("kind");
    out.string(name_of(*request.kind));
  }
  out.end_object();
  return out.take();
}

} // namespace pivra::cli

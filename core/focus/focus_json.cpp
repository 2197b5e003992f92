/*
 * Converts focus sessions, records, status, start requests and usage days between JSON and their
 * structs. Each object reader fetches its fields by key through a JsonObjectReader, fills gaps
 * with placeholder values and lets finish give the result or the error. Usage days can be read
 * strictly, or leniently with the unreadable entries set aside in a list. The writers append
 * complete values to a shared JsonWriter, so a record can be nested in a day and a day in a list,
 * and the to_json functions wrap them into strings.
 */
#include "core/focus/focus_json.h"

#include <array>

namespace pivra {
namespace {

// name_of indexes this table with the enum's numeric value and read_session_kind reads with the
// same table, so the order must follow the enumerators of SessionKind. Swapping the entries would
// change the meaning of stored data.
constexpr std::array<std::string_view, 2> kSessionKindNames{"focus", "break"};
constexpr std::array<std::string_view, 5> kSessionKeys{"kind", "label", "started_at", "ends_at", "distractions"};
constexpr std::array<std::string_view, 3> kStatusKeys{"session", "focused_today_ms", "sessions_today"};
constexpr std::array<std::string_view, 6> kRecordKeys{"label",      "started_at", "ended_at",
                                                      "planned_ms", "completed",  "distractions"};
constexpr std::array<std::string_view, 3> kDayKeys{"date", "apps", "sessions"};
// The one key table used with UnknownKeys::refuse; the other readers skip keys they do not know.
constexpr std::array<std::string_view, 3> kStartKeys{"minutes", "label", "kind"};

// Without `skipped` the first time that does not read fails the map; with
// it, that time is left out and its error kept there.
JsonResult<std::map<std::string, std::uint64_t>> read_app_times(const JsonValue& value,
                                                                std::vector<JsonError>* skipped) {
  // Applies in both modes: a value that is not an object fails as a whole, even when single bad
  // times would be skipped.
  if (value.kind != JsonKind::object) return invalid_type_error(value, "a map");
  std::map<std::string, std::uint64_t> apps;
  for (const auto& member : value.members) {
    auto ms = read_u64(member.value);
    if (!ms) {
      JsonError error = ms.take_error();
      // Puts the application's name into the error path, so the message tells which entry was bad.
      prefix_path_key(error, member.key);
      if (skipped == nullptr) return error;
      skipped->push_back(std::move(error));
      continue;
    }
    // If a name occurs twice among the members, the later readable time replaces the earlier one.
    apps[member.key] = *ms;
  }
  return apps;
}

// Shared by the strict and the lenient reader: a null `skipped` means strict, where a bad entry is
// an error of the field, and otherwise bad entries are collected and the good ones kept.
JsonResult<DayUsage> read_day(const JsonValue& value, std::vector<JsonError>* skipped) {
  JsonObjectReader r(value, "struct DayUsage", kDayKeys, UnknownKeys::skip);
  DayUsage day;
  day.date = r.get("date", Need::defaulted, read_string).value_or("");
  // Errors gather here first because their paths start inside the field. The loops below put
  // "apps" or "sessions" in front before passing them on.
  std::vector<JsonError> apps_skipped;
  std::vector<JsonError> sessions_skipped;
  std::optional<std::map<std::string, std::uint64_t>> apps;
  std::optional<std::vector<FocusRecord>> sessions;
  if (skipped == nullptr) {
    apps = r.get("apps", Need::defaulted, [](const JsonValue& v) { return read_app_times(v, nullptr); });
    sessions = r.get("sessions", Need::defaulted, list_reader(read_focus_record));
  } else {
    apps = r.get("apps", Need::defaulted, [&](const JsonValue& v) { return read_app_times(v, &apps_skipped); });
    sessions = r.get("sessions", Need::defaulted, good_items_reader(read_focus_record, sessions_skipped));
    // Handed over before finish runs, so the caller gets these errors even when the day as a whole
    // fails. Application errors come before session errors.
    for (JsonError& error : apps_skipped) skipped->push_back(std::move(prefix_path_key(error, "apps")));
    for (JsonError& error : sessions_skipped) skipped->push_back(std::move(prefix_path_key(error, "sessions")));
  }
  // With no value from the reader the day keeps its empty map, and likewise its empty session
  // list.
  if (apps) day.apps = std::move(*apps);
  if (sessions) day.sessions = std::move(*sessions);
  return r.finish(std::move(day));
}

} // namespace

// There is no bounds check, so `kind` must be one of the named enumerators.
std::string_view name_of(SessionKind kind) { return kSessionKindNames[static_cast<std::size_t>(kind)]; }
std::span<const std::string_view> session_kind_names() { return kSessionKindNames; }

JsonResult<SessionKind> read_session_kind(const JsonValue& value) {
  return enum_reader<SessionKind>(kSessionKindNames)(value);
}

JsonResult<FocusSession> read_focus_session(const JsonValue& value) {
  JsonObjectReader r(value, "struct FocusSession", kSessionKeys, UnknownKeys::skip);
  FocusSession session;
  // The value_or fallbacks for required fields only keep the struct filled until finish; they are
  // not meant as defaults.
  session.kind = r.get("kind", Need::required, read_session_kind).value_or(SessionKind::focus);
  session.label = r.get("label", Need::required, read_string).value_or("");
  session.started_at = r.get("started_at", Need::required, read_u64).value_or(0);
  session.ends_at = r.get("ends_at", Need::required, read_u64).value_or(0);
  // Defaulted here, so a session without this key counts 0 distractions, whereas read_focus_record
  // requires the key.
  session.distractions = r.get("distractions", Need::defaulted, read_u32).value_or(0);
  return r.finish(std::move(session));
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

JsonResult<FocusStatus> read_focus_status(const JsonValue& value) {
  JsonObjectReader r(value, "struct FocusStatus", kStatusKeys, UnknownKeys::skip);
  FocusStatus status;
  // Kept as an optional without a fallback: empty means that no session is running.
  status.session = r.get("session", Need::optional, read_focus_session);
  status.focused_today_ms = r.get("focused_today_ms", Need::required, read_u64).value_or(0);
  status.sessions_today = r.get("sessions_today", Need::required, read_u32).value_or(0);
  return r.finish(std::move(status));
}

JsonResult<FocusStartRequest> read_focus_start_request(const JsonValue& value) {
  JsonObjectReader r(value, "struct FocusStartRequest", kStartKeys, UnknownKeys::refuse);
  FocusStartRequest request;
  // All three stay optional, so the receiver can tell a field that was left out from one that was
  // sent, for example as 0 minutes or an empty label.
  request.minutes = r.get("minutes", Need::optional, read_u32);
  request.label = r.get("label", Need::optional, read_string);
  request.kind = r.get("kind", Need::optional, read_session_kind);
  return r.finish(std::move(request));
}

JsonResult<DayUsage> read_day_usage(const JsonValue& value) { return read_day(value, nullptr); }

// Errors are appended to `skipped` and what it already holds is kept, so one list can serve
// several days.
JsonResult<DayUsage> read_stored_day_usage(const JsonValue& value, std::vector<JsonError>& skipped) {
  return read_day(value, &skipped);
}

JsonResult<std::vector<DayUsage>> read_day_usage_list(const JsonValue& value) {
  // Uses the strict day reader, so a bad time inside a day is an error here and is not set aside.
  return read_list(value, read_day_usage);
}

void write_focus_session(JsonWriter& out, const FocusSession& session) {
  out.begin_object();
  out.key("kind");
  // Written through the same name table that read_session_kind uses, so the output can be read
  // back.
  out.string(name_of(session.kind));
  out.key("label");
  out.string(session.label);
  out.key("started_at");
  out.unsigned_integer(session.started_at);
  out.key("ends_at");
  out.unsigned_integer(session.ends_at);
  out.key("distractions");
  out.unsigned_integer(session.distractions);
  out.end_object();
}

void write_focus_record(JsonWriter& out, const FocusRecord& record) {
  out.begin_object();
  out.key("label");
  out.string(record.label);
  out.key("started_at");
  out.unsigned_integer(record.started_at);
  out.key("ended_at");
  out.unsigned_integer(record.ended_at);
  out.key("planned_ms");
  out.unsigned_integer(record.planned_ms);
  out.key("completed");
  out.boolean(record.completed);
  out.key("distractions");
  out.unsigned_integer(record.distractions);
  out.end_object();
}

void write_day_usage(JsonWriter& out, const DayUsage& day) {
  out.begin_object();
  out.key("date");
  out.string(day.date);
  out.key("apps");
  out.begin_object();
  // The map is ordered by name, so equal days give the same text whatever order the times were
  // added in.
  for (const auto& [name, ms] : day.apps) {
    out.key(name);
    out.unsigned_integer(ms);
  }
  out.end_object();
  out.key("sessions");
  out.begin_array();
  for (const FocusRecord& record : day.sessions) write_focus_record(out, record);
  out.end_array();
  out.end_object();
}

std::string focus_session_to_json(const FocusSession& session) {
  JsonWriter out;
  write_focus_session(out, session);
  return out.take();
}

std::string focus_status_to_json(const FocusStatus& status) {
  JsonWriter out;
  out.begin_object();
  // The key is written even without a session, with null as its value, so clients find the same
  // three keys in each status.
  out.key("session");
  if (status.session) {
    write_focus_session(out, *status.session);
  } else {
    out.null();
  }
  out.key("focused_today_ms");
  out.unsigned_integer(status.focused_today_ms);
  out.key("sessions_today");
  out.unsigned_integer(status.sessions_today);
  out.end_object();
  return out.take();
}

std::string day_usage_to_json(const DayUsage& day) {
  JsonWriter out;
  write_day_usage(out, day);
  return out.take();
}

std::string day_usage_list_to_json(std::span<const DayUsage> days) {
  JsonWriter out;
  // An empty span still gives a valid document, an empty array.
  out.begin_array();
  for (const DayUsage& day : days) write_day_usage(out, day);
  out.end_array();
  return out.take();
}

} // namespace pivra

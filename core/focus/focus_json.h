#pragma once
// JSON forms of the focus records, compact, keys in field order. The readers
// are strict about shape (a key given twice, a wrong type, a negative or
// fractional number or a missing required key makes the object unreadable)
// and skip keys they do not know:
//   FocusSession  "kind", "label", "started_at", "ends_at" required;
//                 "distractions" may be absent (0)
//   FocusRecord   all six keys required
//   FocusStatus   "session" absent or null: none
//   DayUsage      every key may be absent (empty); an application named
//                 twice inside "apps" keeps its later time
//   FocusStartRequest  "minutes", "label", "kind", each absent or null for
//                 none; any other key is refused

#include <span>
#include <string>
#include <vector>

#include "core/focus/focus_records.h"
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"

namespace pivra {

JsonResult<SessionKind> read_session_kind(const JsonValue& value);
JsonResult<FocusSession> read_focus_session(const JsonValue& value);
JsonResult<FocusRecord> read_focus_record(const JsonValue& value);
JsonResult<FocusStatus> read_focus_status(const JsonValue& value);
JsonResult<DayUsage> read_day_usage(const JsonValue& value);
// A stored day: an application time or a session that does not read is left
// out, its error added to `skipped`; the rest is read as above.
JsonResult<DayUsage> read_stored_day_usage(const JsonValue& value, std::vector<JsonError>& skipped);
JsonResult<FocusStartRequest> read_focus_start_request(const JsonValue& value);
JsonResult<std::vector<DayUsage>> read_day_usage_list(const JsonValue& value);

void write_focus_session(JsonWriter& out, const FocusSession& session);
void write_focus_record(JsonWriter& out, const FocusRecord& record);
void write_day_usage(JsonWriter& out, const DayUsage& day);

std::string focus_session_to_json(const FocusSession& session);
// {"session":{...} or null,"focused_today_ms":..,"sessions_today":..}
std::string focus_status_to_json(const FocusStatus& status);
std::string day_usage_to_json(const DayUsage& day);
std::string day_usage_list_to_json(std::span<const DayUsage> days);

} // namespace pivra

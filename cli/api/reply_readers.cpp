/*
 * Turns a reply body into a record, or into a RequestError that carries the reason. The public
 * functions differ only in the reader they hand to read_reply. The status is not looked at, so
 * callers must deal with error replies first.
 */
#include "cli/api/reply_readers.h"

#include "core/activity/activity_json.h"

namespace pivra::cli {
namespace {

// `body_failure` is tested first, since parsing a cut-off body would hide the real cause behind a
// JSON error. The result type comes from the reader's own return type; that call is never run.
template <class F>
auto read_reply(const HttpReply& reply, F&& read)
    -> Result<typename decltype(read(JsonValue{}))::value_type, RequestError> {
  if (reply.body_failure) return RequestError::other(*reply.body_failure);
  auto record = read_json(reply.body, std::forward<F>(read));
  if (!record) return RequestError::other("Failed to read JSON: " + record.error().text());
  return std::move(*record);
}

} // namespace

Result<Activity, RequestError> read_activity_reply(const HttpReply& reply) { return read_reply(reply, read_activity); }

Result<FocusStatus, RequestError> read_focus_reply(const HttpReply& reply) {
  return read_reply(reply, read_focus_status);
}

Result<std::vector<Activity>, RequestError> read_activity_list_reply(const HttpReply& reply) {
  return read_reply(reply, list_reader(read_activity));
}

Result<std::vector<DayUsage>, RequestError> read_usage_reply(const HttpReply& reply) {
  return read_reply(reply, read_day_usage_list);
}

} // namespace pivra::cli

/*
 * Turns the JSON text of one announcement into a ServerEvent in two passes over the same parsed
 * object. The first looks only at "type" to choose the variant; the second reads that variant's
 * fields through an object reader, whose finish decides whether the event or an error comes out.
 * The tables are used by position, so their order is tied to the code that reads them.
 */
#include "cli/api/event_line.h"

#include <array>

#include "core/activity/activity_json.h"

namespace pivra::cli {
namespace {

// read_server_event compares by index: 0 leads to read_updated, 1 to read_removed, 2 to
// read_invoked. The whole array also goes into the error for an unknown type.
constexpr std::array<std::string_view, 3> kEventTypes{"activity.updated", "activity.removed", "action.invoked"};
constexpr std::array<std::string_view, 2> kUpdatedKeys{"type", "activity"};
constexpr std::array<std::string_view, 3> kRemovedKeys{"type", "id", "reason"};
constexpr std::array<std::string_view, 5> kInvokedKeys{"type", "activity_id", "action_id", "source", "revision"};
// Indexed by the numeric value of RemovalReason, so the words must keep the enum's order, and a
// new reason needs a word here too.
constexpr std::array<std::string_view, 4> kDisplayWords{"Dismissed", "Expired", "Evicted", "Deleted"};

// "type" is one of the declared keys so that the object reader treats it as
// known; its value was judged before the fields are read.
JsonResult<ServerEvent> read_updated(const JsonValue& value) {
  JsonObjectReader r(value, "struct variant ServerEvent::ActivityUpdated", kUpdatedKeys, UnknownKeys::skip);
  ActivityUpdated event;
  // A failed get leaves the activity default-built; the check of finish below keeps such an event
  // from getting out.
  if (auto activity = r.get("activity", Need::required, read_activity)) event.activity = std::move(*activity);
  auto done = r.finish(std::move(event));
  if (!done) return done.take_error();
  return ServerEvent{std::move(*done)};
}

JsonResult<ServerEvent> read_removed(const JsonValue& value) {
  JsonObjectReader r(value, "struct variant ServerEvent::ActivityRemoved", kRemovedKeys, UnknownKeys::skip);
  ActivityRemoved event;
  // The fallback values only let the reading go on after a missing or mistyped field. The event
  // filled with them is dropped when finish gives the error.
  event.id = r.get("id", Need::required, read_string).value_or("");
  event.reason = r.get("reason", Need::required, read_removal_reason).value_or(RemovalReason::deleted);
  auto done = r.finish(std::move(event));
  if (!done) return done.take_error();
  return ServerEvent{std::move(*done)};
}

JsonResult<ServerEvent> read_invoked(const JsonValue& value) {
  JsonObjectReader r(value, "struct variant ServerEvent::ActionInvoked", kInvokedKeys, UnknownKeys::skip);
  ActionInvoked event;
  event.activity_id = r.get("activity_id", Need::required, read_string).value_or("");
  event.action_id = r.get("action_id", Need::required, read_string).value_or("");
  event.source = r.get("source", Need::required, read_string).value_or("");
  // Without the key the press is still accepted and its revision stays empty.
  event.revision = r.get("revision", Need::optional, read_u64);
  auto done = r.finish(std::move(event));
  if (!done) return done.take_error();
  return ServerEvent{std::move(*done)};
}

JsonResult<ServerEvent> read_server_event(const JsonValue& value) {
  if (value.kind != JsonKind::object) return invalid_type_error(value, "internally tagged enum ServerEvent");
  const JsonMember* tag = nullptr;
  // The scan does not stop at the first "type", so that a second one is found and refused wherever
  // it stands.
  for (const auto& member : value.members) {
    if (member.key != "type") continue;
    if (tag != nullptr) return duplicate_field_error(member);
    tag = &member;
  }
  if (tag == nullptr) return missing_field_error("type", value);
  if (tag->value.kind != JsonKind::string) return invalid_type_error(tag->value, "variant identifier");
  const std::string& name = tag->value.string;
  if (name == kEventTypes[0]) return read_updated(value);
  if (name == kEventTypes[1]) return read_removed(value);
  if (name == kEventTypes[2]) return read_invoked(value);
  return unknown_variant_error(name, kEventTypes, tag->value.end);
}

} // namespace

JsonResult<ServerEvent> parse_event_line(std::string_view text) { return read_json(text, read_server_event); }

std::string_view display_word(RemovalReason reason) { return kDisplayWords[static_cast<std::size_t>(reason)]; }

} // namespace pivra::cli

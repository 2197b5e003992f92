#pragma once
// JSON forms of activities. One compact form serves the pages, the local
// API's replies and its event stream: keys in field order; subtitle, icon,
// progress, the optional times, media and expires_at only when present;
// actions only when not empty; an action's url only when present and its
// dismiss only when true; media's playing always; revision (and the press's
// revision) only when given.
//
// The readers take request bodies strictly: unknown and repeated keys are
// refused with the JSON reader's messages ("unknown field `x`, expected
// ...", "missing field `title`", ...).

#include <span>
#include <string>

#include "core/activity/activity.h"
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"

namespace pivra {

void write_action(JsonWriter& out, const Action& action);
void write_media(JsonWriter& out, const Media& media);
void write_activity(JsonWriter& out, const Activity& activity);
// {"type":"activity.updated","activity":{...}}, {"type":"activity.removed","id":..,"reason":..},
// {"type":"action.invoked","activity_id":..,"action_id":..,"source":..,"revision":..}
void write_server_event(JsonWriter& out, const ServerEvent& event);

std::string activity_to_json(const Activity& activity);
std::string activities_to_json(std::span<const Activity> activities);
std::string server_event_to_json(const ServerEvent& event);

// Key lists in declaration order (they make the "expected one of" texts).
std::span<const std::string_view> action_keys();
std::span<const std::string_view> media_keys();
std::span<const std::string_view> activity_input_keys();
std::span<const std::string_view> activity_patch_keys();
std::span<const std::string_view> activity_keys();

JsonResult<Action> read_action(const JsonValue& value);
JsonResult<std::vector<Action>> read_actions(const JsonValue& value);
JsonResult<Media> read_media(const JsonValue& value);
JsonResult<ActivityTemplate> read_activity_template(const JsonValue& value);
JsonResult<ActivityState> read_activity_state(const JsonValue& value);
JsonResult<ActivityPriority> read_activity_priority(const JsonValue& value);
JsonResult<RemovalReason> read_removal_reason(const JsonValue& value);
// A JSON null is the same as an absent key; only "title" is required.
JsonResult<ActivityInput> read_activity_input(const JsonValue& value);
// null clears subtitle, icon, progress, started_at, ends_at, media and ttl,
// and is the same as absence for title, template, state, priority and actions.
JsonResult<ActivityPatch> read_activity_patch(const JsonValue& value);

// An activity as the API replies with it: keys outside the record are
// skipped, while actions and media refuse theirs; actions absent means none.
JsonResult<Activity> read_activity(const JsonValue& value);

// Whole request bodies (parse, then read).
JsonResult<ActivityInput> parse_activity_input(std::string_view body);
JsonResult<ActivityPatch> parse_activity_patch(std::string_view body);

} // namespace pivra

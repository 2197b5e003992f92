/*
 * Writes activities and change announcements as JSON, and reads activities, inputs and patches
 * from it. The writers emit keys in a fixed order and leave out absent values and some defaults,
 * which the readers fill in again. Each object reader asks a JsonObjectReader for one key after
 * another, then passes the filled struct to finish, which yields either that struct or the error.
 * Whole texts go through read_json with one of these readers, and nothing is kept between calls.
 */
#include "core/activity/activity_json.h"

#include <array>
#include <type_traits>

namespace pivra {
namespace {

// Each table is handed to its reader as the list of known keys, so a new field needs an entry here
// as well as a line in the reader. The sizes are written out, and one set too high would leave an
// empty key at the end.
constexpr std::array<std::string_view, 4> kActionKeys{"id", "label", "url", "dismiss"};
constexpr std::array<std::string_view, 7> kMediaKeys{"artist", "album", "artwork", "playing",
                                                      "position_ms", "duration_ms", "app"};
// Has ttl in place of expires_at, and none of created_at, updated_at or revision: the input reader
// refuses unknown keys, so a producer cannot set these itself.
constexpr std::array<std::string_view, 14> kInputKeys{"id", "source", "title", "subtitle", "icon",
                                                       "template", "state", "priority", "progress",
                                                       "started_at", "ends_at", "actions", "media", "ttl"};
// The input keys without id and source, so a patch that tries to change either is refused.
constexpr std::array<std::string_view, 12> kPatchKeys{"title", "subtitle", "icon", "template", "state",
                                                       "priority", "progress", "started_at", "ends_at",
                                                       "actions", "media", "ttl"};
constexpr std::array<std::string_view, 17> kActivityKeys{"id",         "source",     "title",      "subtitle", "icon",
                                                          "template",   "state",      "priority",   "progress", "started_at",
                                                          "ends_at",    "actions",    "media",      "expires_at",
                                                          "created_at", "updated_at", "revision"};

// An absent value writes no key at all, not null. An empty string counts as present and is written
// as "".
void write_optional_string(JsonWriter& out, std::string_view key, const std::optional<std::string>& value) {
    if (!value) return;
    out.key(key);
    out.string(*value);
}

// Serves media positions, durations and an event's revision as well as times, since all are
// optional unsigned 64-bit numbers. A present 0 is written.
void write_optional_time(JsonWriter& out, std::string_view key, const std::optional<std::uint64_t>& value) {
    if (!value) return;
    out.key(key);
    out.unsigned_integer(*value);
}

} // namespace

std::span<const std::string_view> action_keys() { return kActionKeys; }
std::span<const std::string_view> media_keys() { return kMediaKeys; }
std::span<const std::string_view> activity_input_keys() { return kInputKeys; }
std::span<const std::string_view> activity_patch_keys() { return kPatchKeys; }
std::span<const std::string_view> activity_keys() { return kActivityKeys; }

void write_action(JsonWriter& out, const Action& action) {
    out.begin_object();
    out.key("id");
    out.string(action.id);
    out.key("label");
    out.string(action.label);
    write_optional_string(out, "url", action.url);
    // Written only when true; read_action takes a missing key as false. make_action("deny",
    // "Deny", true) gives {"id":"deny","label":"Deny","dismiss":true}, and with false the last key
    // is gone.
    if (action.dismiss) {
        out.key("dismiss");
        out.boolean(true);
    }
    out.end_object();
}

void write_media(JsonWriter& out, const Media& media) {
    out.begin_object();
    write_optional_string(out, "artist", media.artist);
    write_optional_string(out, "album", media.album);
    write_optional_string(out, "artwork", media.artwork);
    // Written even when false, unlike dismiss of an action, although read_media would accept its
    // absence.
    out.key("playing");
    out.boolean(media.playing);
    write_optional_time(out, "position_ms", media.position_ms);
    write_optional_time(out, "duration_ms", media.duration_ms);
    write_optional_string(out, "app", media.app);
    out.end_object();
}

void write_activity(JsonWriter& out, const Activity& activity) {
    out.begin_object();
    out.key("id");
    out.string(activity.id);
    out.key("source");
    out.string(activity.source);
    out.key("title");
    out.string(activity.title);
    write_optional_string(out, "subtitle", activity.subtitle);
    write_optional_string(out, "icon", activity.icon);
    out.key("template");
    // name_of indexes a table without a bounds check, so the three enumerations must hold declared
    // values by the time they get here.
    out.string(name_of(activity.template_));
    out.key("state");
    out.string(name_of(activity.state));
    out.key("priority");
    out.string(name_of(activity.priority));
    // Asks whether a value is present, not whether it is nonzero: a progress of 0 is written,
    // while no progress leaves the key out.
    if (activity.progress) {
        out.key("progress");
        out.floating(*activity.progress);
    }
    write_optional_time(out, "started_at", activity.started_at);
    write_optional_time(out, "ends_at", activity.ends_at);
    // An empty list is left out, and read_activity turns the missing key back into an empty list.
    if (!activity.actions.empty()) {
        out.key("actions");
        out.begin_array();
        for (const auto& action : activity.actions) write_action(out, action);
        out.end_array();
    }
    if (activity.media) {
        out.key("media");
        write_media(out, *activity.media);
    }
    write_optional_time(out, "expires_at", activity.expires_at);
    out.key("created_at");
    out.unsigned_integer(activity.created_at);
    out.key("updated_at");
    out.unsigned_integer(activity.updated_at);
    // 0 means the activity did not come from a store, so there is no revision to report;
    // read_activity restores the 0.
    if (activity.revision != 0) {
        out.key("revision");
        out.unsigned_integer(activity.revision);
    }
    out.end_object();
}

// The object is opened and closed around the visit, so each branch writes only its own keys, with
// type as the first.
void write_server_event(JsonWriter& out, const ServerEvent& event) {
    out.begin_object();
    std::visit(
        [&out](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            // The branches must be chosen at compile time: the lambda is compiled once for each
            // event type, and e.activity, for example, exists in only one of them.
            if constexpr (std::is_same_v<T, ActivityUpdated>) {
                out.key("type");
                out.string("activity.updated");
                out.key("activity");
                // The activity is nested as a complete object under its own key, in the same form
                // activity_to_json gives.
                write_activity(out, e.activity);
            } else if constexpr (std::is_same_v<T, ActivityRemoved>) {
                out.key("type");
                out.string("activity.removed");
                out.key("id");
                out.string(e.id);
                out.key("reason");
                out.string(name_of(e.reason));
            } else {
                // Takes whatever type the tests above did not name, so a new kind of event needs
                // its own test before this branch.
                out.key("type");
                out.string("action.invoked");
                out.key("activity_id");
                out.string(e.activity_id);
                out.key("action_id");
                out.string(e.action_id);
                out.key("source");
                out.string(e.source);
                // Written whenever it is present, even as 0, unlike the revision of an activity.
                // Absence tells the receiver that the press came from an application that does not
                // number its cards.
                write_optional_time(out, "revision", e.revision);
            }
        },
        event);
    out.end_object();
}

std::string activity_to_json(const Activity& activity) {
    JsonWriter out;
    write_activity(out, activity);
    return out.take();
}

// An empty span gives an empty array, so the result is an array whatever the number of activities.
std::string activities_to_json(std::span<const Activity> activities) {
    JsonWriter out;
    out.begin_array();
    for (const auto& activity : activities) write_activity(out, activity);
    out.end_array();
    return out.take();
}

std::string server_event_to_json(const ServerEvent& event) {
    JsonWriter out;
    write_server_event(out, event);
    return out.take();
}

// The accepted names come from the table that name_of writes from, so what is written can be read.
// Enumeration and name list must belong together: the lists share one type, so a mismatched pair
// would still compile.
JsonResult<ActivityTemplate> read_activity_template(const JsonValue& value) {
    return enum_reader<ActivityTemplate>(template_names())(value);
}
JsonResult<ActivityState> read_activity_state(const JsonValue& value) {
    return enum_reader<ActivityState>(state_names())(value);
}
JsonResult<ActivityPriority> read_activity_priority(const JsonValue& value) {
    return enum_reader<ActivityPriority>(priority_names())(value);
}
JsonResult<RemovalReason> read_removal_reason(const JsonValue& value) {
    return enum_reader<RemovalReason>(reason_names())(value);
}

JsonResult<Action> read_action(const JsonValue& value) {
    // Unknown keys are refused here, so a misspelt "dismis" is an error and not a button that
    // silently stays.
    JsonObjectReader r(value, "struct Action", kActionKeys, UnknownKeys::refuse);
    Action action;
    // The fallback after a required key only gives the field a value until finish reports the
    // missing key; it does not make the key optional.
    action.id = r.get("id", Need::required, read_string).value_or("");
    action.label = r.get("label", Need::required, read_string).value_or("");
    action.url = r.get("url", Need::optional, read_string);
    action.dismiss = r.get("dismiss", Need::defaulted, read_bool).value_or(false);
    return r.finish(std::move(action));
}

// Checks the shape of each button only; how many a card may have belongs to the validation rules.
JsonResult<std::vector<Action>> read_actions(const JsonValue& value) { return read_list(value, read_action); }

JsonResult<Media> read_media(const JsonValue& value) {
    JsonObjectReader r(value, "struct Media", kMediaKeys, UnknownKeys::refuse);
    Media media;
    media.artist = r.get("artist", Need::optional, read_string);
    media.album = r.get("album", Need::optional, read_string);
    media.artwork = r.get("artwork", Need::optional, read_string);
    // Defaulted, so a block without this key reads as paused, whereas the optional fields around
    // it stay absent.
    media.playing = r.get("playing", Need::defaulted, read_bool).value_or(false);
    media.position_ms = r.get("position_ms", Need::optional, read_u64);
    media.duration_ms = r.get("duration_ms", Need::optional, read_u64);
    media.app = r.get("app", Need::optional, read_string);
    return r.finish(std::move(media));
}

// Leaves the defaults to the store: {"title":"Build"} gives an input in which only the title is
// set, and template, state and priority stay absent instead of becoming status, active and normal.
JsonResult<ActivityInput> read_activity_input(const JsonValue& value) {
    JsonObjectReader r(value, "struct ActivityInput", kInputKeys, UnknownKeys::refuse);
    ActivityInput input;
    input.id = r.get("id", Need::optional, read_string);
    input.source = r.get("source", Need::optional, read_string);
    input.title = r.get("title", Need::required, read_string).value_or("");
    input.subtitle = r.get("subtitle", Need::optional, read_string);
    input.icon = r.get("icon", Need::optional, read_string);
    input.template_ = r.get("template", Need::optional, read_activity_template);
    input.state = r.get("state", Need::optional, read_activity_state);
    input.priority = r.get("priority", Need::optional, read_activity_priority);
    input.progress = r.get("progress", Need::optional, read_f64);
    input.started_at = r.get("started_at", Need::optional, read_u64);
    input.ends_at = r.get("ends_at", Need::optional, read_u64);
    input.actions = r.get("actions", Need::optional, read_actions);
    input.media = r.get("media", Need::optional, read_media);
    // Stays in seconds as sent; the reader has no clock and does not work out an expiry time.
    input.ttl = r.get("ttl", Need::optional, read_f64);
    return r.finish(std::move(input));
}

// Keeps three cases apart for fields that can be cleared. With {"subtitle":null,"progress":0.5}
// the subtitle holds an empty inner optional (clear it), progress holds 0.5 (replace it), and the
// unmentioned icon stays nullopt (keep it). Reading the clearable fields with get would lose the
// difference between the first and the last.
JsonResult<ActivityPatch> read_activity_patch(const JsonValue& value) {
    JsonObjectReader r(value, "struct ActivityPatch", kPatchKeys, UnknownKeys::refuse);
    ActivityPatch patch;
    // Not clearable, since an activity always has a title; the same goes for template, state and
    // priority.
    patch.title = r.get("title", Need::optional, read_string);
    patch.subtitle = r.clearable("subtitle", read_string);
    patch.icon = r.clearable("icon", read_string);
    patch.template_ = r.get("template", Need::optional, read_activity_template);
    patch.state = r.get("state", Need::optional, read_activity_state);
    patch.priority = r.get("priority", Need::optional, read_activity_priority);
    patch.progress = r.clearable("progress", read_f64);
    patch.started_at = r.clearable("started_at", read_u64);
    patch.ends_at = r.clearable("ends_at", read_u64);
    // Needs no clear form: an empty array already replaces the list with no buttons.
    patch.actions = r.get("actions", Need::optional, read_actions);
    patch.media = r.clearable("media", read_media);
    patch.ttl = r.clearable("ttl", read_f64);
    return r.finish(std::move(patch));
}

JsonResult<Activity> read_activity(const JsonValue& value) {
    // Skips unknown keys where the other object readers refuse them, so an activity carrying
    // additional fields still reads. This holds for the top level only: an unknown key inside an
    // action or the media block is still refused by that block's reader.
    JsonObjectReader r(value, "struct Activity", kActivityKeys, UnknownKeys::skip);
    Activity activity;
    activity.id = r.get("id", Need::required, read_string).value_or("");
    activity.source = r.get("source", Need::required, read_string).value_or("");
    activity.title = r.get("title", Need::required, read_string).value_or("");
    activity.subtitle = r.get("subtitle", Need::optional, read_string);
    activity.icon = r.get("icon", Need::optional, read_string);
    // Required here though optional in an input, because write_activity puts all three
    // enumerations into each activity.
    activity.template_ = r.get("template", Need::required, read_activity_template).value_or(ActivityTemplate::status);
    activity.state = r.get("state", Need::required, read_activity_state).value_or(ActivityState::active);
    activity.priority = r.get("priority", Need::required, read_activity_priority).value_or(ActivityPriority::normal);
    activity.progress = r.get("progress", Need::optional, read_f64);
    activity.started_at = r.get("started_at", Need::optional, read_u64);
    activity.ends_at = r.get("ends_at", Need::optional, read_u64);
    // Defaulted to match the writer, which leaves out an empty list; requiring the key would
    // refuse activities without buttons.
    activity.actions = r.get("actions", Need::defaulted, read_actions).value_or(std::vector<Action>{});
    activity.media = r.get("media", Need::optional, read_media);
    activity.expires_at = r.get("expires_at", Need::optional, read_u64);
    activity.created_at = r.get("created_at", Need::required, read_u64).value_or(0);
    activity.updated_at = r.get("updated_at", Need::required, read_u64).value_or(0);
    // A sender that does not number its cards leaves this out, and the 0 says so.
    activity.revision = r.get("revision", Need::defaulted, read_u64).value_or(0);
    return r.finish(std::move(activity));
}

// Malformed JSON and a well-formed body of the wrong shape both come back as the error of the same
// result type, so callers check once.
JsonResult<ActivityInput> parse_activity_input(std::string_view body) { return read_json(body, read_activity_input); }
JsonResult<ActivityPatch> parse_activity_patch(std::string_view body) { return read_json(body, read_activity_patch); }

} // namespace pivra

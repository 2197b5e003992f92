#pragma once
// The activity record: one live card of the island, the buttons and media
// block it carries, the inputs producers hand to the store, and the change
// announcements the store publishes. JSON forms live in activity_json.h,
// the rules in activity_validation.h.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pivra {

// The numbers give the order of the values (priority comparisons rely on it).
enum class ActivityTemplate : std::uint8_t { status, progress, countdown, media, level, alert };
enum class ActivityState : std::uint8_t { active, success, warning, error, info };
enum class ActivityPriority : std::uint8_t { low, normal, high, urgent };
enum class RemovalReason : std::uint8_t { dismissed, expired, evicted, deleted };

// JSON names (lower case) and their exact, case-sensitive reverse.
std::string_view name_of(ActivityTemplate value);
std::string_view name_of(ActivityState value);
std::string_view name_of(ActivityPriority value);
std::string_view name_of(RemovalReason value);
std::optional<ActivityTemplate> template_from_name(std::string_view name);
std::optional<ActivityState> state_from_name(std::string_view name);
std::optional<ActivityPriority> priority_from_name(std::string_view name);
std::optional<RemovalReason> reason_from_name(std::string_view name);
// All names of each enumeration in value order (for "expected one of ..." texts).
std::span<const std::string_view> template_names();
std::span<const std::string_view> state_names();
std::span<const std::string_view> priority_names();
std::span<const std::string_view> reason_names();

// One button of an activity.
struct Action {
    std::string id;
    std::string label;
    std::optional<std::string> url;  // a link opened when pressed
    bool dismiss = false;            // pressing also removes the activity
    bool operator==(const Action&) const = default;
};

Action make_action(std::string_view id, std::string_view label, bool dismiss);
// For a label the caller has already built (a formatted text); dismiss false.
Action make_action_owned(std::string_view id, std::string label);

// The now-playing block.
struct Media {
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> artwork;  // an image data URI
    bool playing = false;
    std::optional<std::uint64_t> position_ms;
    std::optional<std::uint64_t> duration_ms;
    std::optional<std::string> app;  // the playing application's name
    bool operator==(const Media&) const = default;
};

// Times are milliseconds since the Unix epoch. Field order is the JSON key order.
struct Activity {
    std::string id;
    std::string source;
    std::string title;
    std::optional<std::string> subtitle;
    std::optional<std::string> icon;  // emoji or short text, "builtin:<name>", or an image data URI
    ActivityTemplate template_ = ActivityTemplate::status;
    ActivityState state = ActivityState::active;
    ActivityPriority priority = ActivityPriority::normal;
    std::optional<double> progress;  // 0 to 1
    std::optional<std::uint64_t> started_at;
    std::optional<std::uint64_t> ends_at;
    std::vector<Action> actions;  // 0 to 3, in display order
    std::optional<Media> media;
    std::optional<std::uint64_t> expires_at;
    std::uint64_t created_at = 0;
    std::uint64_t updated_at = 0;
    // Given by the store: grows each time the card is posted anew under its
    // id or its question (title, subtitle, state, actions) changes; a change
    // of progress or of a time keeps it. 0: not from a store.
    std::uint64_t revision = 0;
    bool operator==(const Activity&) const = default;
};

// What a producer hands to the store to create or replace an activity.
// Absent id: the store makes one; absent source: "api"; absent enumerations:
// their defaults (status, active, normal).
struct ActivityInput {
    std::optional<std::string> id;
    std::optional<std::string> source;
    std::string title;
    std::optional<std::string> subtitle;
    std::optional<std::string> icon;
    std::optional<ActivityTemplate> template_;
    std::optional<ActivityState> state;
    std::optional<ActivityPriority> priority;
    std::optional<double> progress;
    std::optional<std::uint64_t> started_at;
    std::optional<std::uint64_t> ends_at;
    std::optional<std::vector<Action>> actions;  // absent: no actions
    std::optional<Media> media;
    std::optional<double> ttl;  // seconds; the store turns it into expires_at
    bool operator==(const ActivityInput&) const = default;
};

// A field of a patch that may also be cleared:
//   std::nullopt            -> keep the current value (key absent)
//   std::optional<T>{}      -> clear it (JSON null)
//   std::optional<T>{value} -> replace it
template <class T>
using Clearable = std::optional<std::optional<T>>;

// A partial change of an activity; there is no id and no source.
struct ActivityPatch {
    std::optional<std::string> title;
    Clearable<std::string> subtitle;
    Clearable<std::string> icon;
    std::optional<ActivityTemplate> template_;
    std::optional<ActivityState> state;
    std::optional<ActivityPriority> priority;
    Clearable<double> progress;
    Clearable<std::uint64_t> started_at;
    Clearable<std::uint64_t> ends_at;
    std::optional<std::vector<Action>> actions;  // replaces the whole list
    Clearable<Media> media;                      // replaces the whole block
    Clearable<double> ttl;                       // clear removes expires_at
    bool operator==(const ActivityPatch&) const = default;
};

// Change announcements ("type" in JSON: "activity.updated", "activity.removed",
// "action.invoked").
struct ActivityUpdated {
    Activity activity;
    bool operator==(const ActivityUpdated&) const = default;
};
struct ActivityRemoved {
    std::string id;
    RemovalReason reason = RemovalReason::deleted;
    bool operator==(const ActivityRemoved&) const = default;
};
struct ActionInvoked {
    std::string activity_id;
    std::string action_id;
    std::string source;  // the activity's source
    // The card's revision the press was made on; absent from an application
    // that did not number its cards.
    std::optional<std::uint64_t> revision;
    bool operator==(const ActionInvoked&) const = default;
};
using ServerEvent = std::variant<ActivityUpdated, ActivityRemoved, ActionInvoked>;

} // namespace pivra

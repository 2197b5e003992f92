#pragma once
// The functions through which the native side tells pages (and in-process
// listeners) that something changed. They may be called from any thread and
// never wait for a page; an event nobody listens to is dropped. Emitters for
// records that belong to other features (system status, tools, hotkey, phone
// live state, clipboard, shelf) live with those records and use emit_all.

#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings.h"
#include "app/shell/app.h"
#include "core/activity/activity.h"

namespace pivra {

inline constexpr std::string_view kActivitiesEvent = "activities";
inline constexpr std::string_view kSettingsChangedEvent = "settings-changed";
inline constexpr std::string_view kPhoneChangedEvent = "phone-changed";
inline constexpr std::string_view kNavigateEvent = "navigate";
inline constexpr std::string_view kIslandToggleEvent = "island-toggle";
inline constexpr std::string_view kTourStartEvent = "tour-start";
inline constexpr std::string_view kIslandHoverEvent = "island-hover";
inline constexpr std::string_view kIslandTypingEndedEvent = "island-typing-ended";

// Every window and the in-process listeners of `event`.
void emit_all(App& app, std::string_view event, std::string payload_json);
// Only the window labelled `label`.
void emit_to(App& app, std::string_view label, std::string_view event, std::string payload_json);

// The store's sorted list, in display order.
void emit_activities(App& app, const std::vector<Activity>& activities);
void emit_settings_changed(App& app, const Settings& settings);
void emit_phone_changed(App& app);
// "navigate" to the settings window with the name of a settings page.
void emit_navigate(App& app, std::string_view page);
// A boolean event for the island ("island-hover", "shelf-drag").
void emit_island_flag(App& app, std::string_view event, bool value);
// An event without payload for one window.
void emit_to_window(App& app, std::string_view label, std::string_view event);
void emit_island_toggle(App& app);
void emit_tour_start(App& app);

} // namespace pivra

/*
 * Turns native changes into named events with JSON text payloads and hands them to the app's
 * EventHub. The specific emitters build their payload and go through emit_all or emit_to, which
 * pass it on unchanged. Only emit_all reaches in-process listeners as well as pages.
 */
#include "app/shell/emit.h"

#include <nlohmann/json.hpp>

#include "app/settings/settings_json.h"
#include "app/web/window_defs.h"
#include "core/activity/activity_json.h"

namespace pivra {

void emit_all(App& app, std::string_view event, std::string payload_json) {
  app.events().emit_all(event, std::move(payload_json));
}

void emit_to(App& app, std::string_view label, std::string_view event, std::string payload_json) {
  app.events().emit_to(label, event, std::move(payload_json));
}

void emit_activities(App& app, const std::vector<Activity>& activities) {
  emit_all(app, kActivitiesEvent, activities_to_json(activities));
}

void emit_settings_changed(App& app, const Settings& settings) {
  emit_all(app, kSettingsChangedEvent, settings_to_json(settings));
}

void emit_phone_changed(App& app) { emit_all(app, kPhoneChangedEvent, "null"); }

void emit_navigate(App& app, std::string_view page) {
  // dump quotes and escapes the name, so general becomes "general" with its quotes; the replace
  // handler substitutes U+FFFD for invalid UTF-8, where the default would throw.
  std::string payload =
      nlohmann::ordered_json(std::string(page)).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  emit_to(app, SETTINGS_WINDOW, kNavigateEvent, std::move(payload));
}

void emit_island_flag(App& app, std::string_view event, bool value) {
  emit_to(app, ISLAND_WINDOW, event, value ? "true" : "false");
}

void emit_to_window(App& app, std::string_view label, std::string_view event) { emit_to(app, label, event, "null"); }

void emit_island_toggle(App& app) { emit_to_window(app, ISLAND_WINDOW, kIslandToggleEvent); }

void emit_tour_start(App& app) { emit_to_window(app, ISLAND_WINDOW, kTourStartEvent); }

} // namespace pivra

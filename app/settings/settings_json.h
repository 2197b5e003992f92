#pragma once
// The two JSON forms of the settings record. Both hold the same keys in the
// same order and differ in white space only.

#include <string>

#include <nlohmann/json.hpp>

#include "app/settings/settings.h"

namespace pivra {

// The record as a JSON object, keys in written order.
nlohmann::ordered_json settings_to_value(const Settings& settings);

// Page form: compact text, for replies and the "settings-changed" event.
std::string settings_to_json(const Settings& settings);

// File form of settings.json: two-space pretty print, no final line break.
std::string settings_file_text(const Settings& settings);

} // namespace pivra

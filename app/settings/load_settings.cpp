#include "app/settings/load_settings.h"
#include "core/base/damaged_file.h"
#include "core/base/file_limits.h"
#include "core/base/read_file.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "app/settings/normalize_settings.h"
#include "app/settings/settings_json.h"
#include "app/settings/settings_reader.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

// A first run has neither settings nor the API's endpoint file, which every
// earlier run that got as far as starting the API left behind.
Settings settings_for_missing_file(const std::filesystem::path& path) {
  Settings settings = default_settings();
  std::error_code ec;
  if (!std::filesystem::exists(path.parent_path() / "api.json", ec)) settings.tour_done = false;
  return settings;
}

// Every way of reading less than the whole file ends here: the next save
// would replace what was not taken.
Settings defaults_keeping_a_copy(const std::filesystem::path& path, std::string_view text, std::string_view why) {
  set_damaged_file_aside(path, text, /*secret=*/false, why);
  return default_settings();
}

// A discarded value when the text is not valid JSON (an empty text included).
Json parse_json(const std::string& text) {
  try {
    return Json::parse(text, nullptr, /*allow_exceptions=*/false);
  } catch (const Json::exception&) {
    return Json(Json::value_t::discarded);
  }
}

// Keeps every top-level key whose value still reads; each other key goes back
// to its default as a whole.
Settings rebuild_key_by_key(const Json& document, std::vector<std::string>& dropped) {
  Json merged = settings_to_value(default_settings());
  if (document.is_object()) {
    for (const auto& [key, value] : document.items()) {
      if (!merged.contains(key)) continue;
      Json previous = std::move(merged[key]);
      merged[key] = value;
      if (!read_settings(merged)) {
        merged[key] = std::move(previous);
        dropped.push_back(key);
      }
    }
  }
  auto settings = read_settings(merged);
  return normalize_settings(settings ? std::move(*settings) : default_settings());
}

} // namespace

Settings load_settings(const std::filesystem::path& path) {
  auto text = read_stored_file(path, kSettingsFileLimit);
  if (!text) {
    if (text.error().kind == FileReadError::Kind::missing) return settings_for_missing_file(path);
    set_unreadable_file_aside(path, text.error(), /*secret=*/false);
    return default_settings();
  }
  if (!is_valid_utf8(*text)) return defaults_keeping_a_copy(path, *text, "not UTF-8");

  Json document = parse_json(*text);
  if (document.is_discarded()) return defaults_keeping_a_copy(path, *text, "not JSON");
  if (!document.is_object()) return defaults_keeping_a_copy(path, *text, "not a settings object");
  auto settings = read_settings(document);
  if (settings) return normalize_settings(std::move(*settings));
  std::vector<std::string> dropped;
  Settings rebuilt = rebuild_key_by_key(document, dropped);
  if (!dropped.empty()) {
    set_damaged_file_aside(path, *text, /*secret=*/false,
                           fmt::format("{} back to the default", fmt::join(dropped, ", ")));
  }
  return rebuilt;
}

} // namespace pivra

#include "app/settings/load_settings.h"
#include "core/base/file_limits.h"
#include "core/base/read_file.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/settings/normalize_settings.h"
#include "app/settings/settings_json.h"
#include "app/settings/settings_reader.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

enum class ReadFailure { not_found, other };

struct FileText {
  std::optional<std::string> text;
  ReadFailure failure = ReadFailure::other;
};

FileText read_settings_file(const std::filesystem::path& path) {
  auto text = read_whole_file(path, kSettingsFileLimit);
  if (!text) {
    return {std::nullopt, text.error().kind == FileReadError::Kind::missing ? ReadFailure::not_found : ReadFailure::other};
  }
  return {std::move(*text), ReadFailure::other};
}

bool nothing_at(const std::filesystem::path& path) {
  std::error_code ec;
  return !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// A first run has neither settings nor the API's endpoint file, which every
// earlier run that got as far as starting the API left behind.
Settings settings_for_missing_file(const std::filesystem::path& path) {
  Settings settings = default_settings();
  std::error_code ec;
  if (!std::filesystem::exists(path.parent_path() / "api.json", ec)) settings.tour_done = false;
  return settings;
}

void back_up(const std::filesystem::path& path) {
  std::filesystem::path backup = path;
  backup.replace_extension(".json.bak");
  std::error_code ec;
  std::filesystem::copy_file(path, backup, std::filesystem::copy_options::overwrite_existing, ec);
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
Settings rebuild_key_by_key(const Json& document) {
  Json merged = settings_to_value(default_settings());
  if (document.is_object()) {
    for (const auto& [key, value] : document.items()) {
      if (!merged.contains(key)) continue;
      Json previous = std::move(merged[key]);
      merged[key] = value;
      if (!read_settings(merged)) merged[key] = std::move(previous);
    }
  }
  auto settings = read_settings(merged);
  return normalize_settings(settings ? std::move(*settings) : default_settings());
}

} // namespace

Settings load_settings(const std::filesystem::path& path) {
  FileText file = read_settings_file(path);
  if (!file.text) {
    if (file.failure == ReadFailure::not_found && nothing_at(path)) return settings_for_missing_file(path);
    return default_settings();
  }
  if (!is_valid_utf8(*file.text)) return default_settings();

  Json document = parse_json(*file.text);
  if (document.is_discarded()) {
    back_up(path);
    return default_settings();
  }
  auto settings = read_settings(document);
  if (settings) return normalize_settings(std::move(*settings));
  return rebuild_key_by_key(document);
}

} // namespace pivra

/*
 * Holds the settings as plain nested structs whose member initialisers are the defaults, which
 * default_settings() returns as a fresh record. Nothing here checks a value: ranges and text forms
 * are enforced by normalize_settings, so a record filled in by hand may break them until it has
 * passed through there. Equality is defaulted at every level, so a new member is compared
 * automatically, but a new nested struct needs its own operator==. Some tests fill these structs
 * by position, so the order of members matters to them too.
 */
#pragma once
// The user's settings: one plain record, copied whole by every reader.
// Field order is the order of the JSON forms.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/settings_enums.h"

namespace pivra {

struct AppearanceSettings {
  // Optional because no number can stand for absence: normalisation raises 0 to 30.
  std::optional<std::uint32_t> glass_opacity;  // percent; absent means the theme's own fill
  Grain grain = Grain::off;
  std::uint32_t grain_strength = 40;
  std::uint32_t glow = 0;
  std::uint32_t shadow = 100;
  IslandShape shape = IslandShape::pill;
  bool black_notch = false;
  std::uint32_t hover_grow = 0;
  std::uint32_t animation_ms = 300;
  Easing easing = Easing::spring;
  std::uint32_t hover_delay_ms = 70;
  std::uint32_t collapse_grace_ms = 260;
  bool follow_cursor = false;
  bool reserve_space = false;

  bool operator==(const AppearanceSettings&) const = default;
};

struct Features {
  bool media = true;
  bool volume = true;
  bool battery = true;
  bool microphone = true;
  bool downloads = true;
  bool clipboard = false;
  bool shelf = true;
  bool meetings = true;
  bool bluetooth = true;
  bool camera = true;
  bool keyboard = true;
  bool lyrics = false;
  bool system_pill = false;

  bool operator==(const Features&) const = default;
};

struct FocusSettings {
  bool track_usage = true;
  std::uint32_t focus_minutes = 25;
  std::uint32_t break_minutes = 5;
  DistractionMode distraction_mode = DistractionMode::warn;
  // The names are already in cleaned form, lower case and without ".exe", so normalising a default
  // record leaves them as they are.
  std::vector<std::string> blocklist{"youtube", "netflix", "reddit", "instagram",
                                     "facebook", "tiktok", "twitch", "steam"};
  std::uint32_t idle_minutes = 2;
  bool from_calendar = true;
  bool quiet_phone = true;
  bool weekly_report = true;

  bool operator==(const FocusSettings&) const = default;
};

struct PhoneSettings {
  bool enabled = false;
  bool money_cards = true;

  bool operator==(const PhoneSettings&) const = default;
};

struct CalendarSettings {
  // After normalisation these are trimmed, distinct and at most ten; letter case still tells two
  // links apart.
  std::vector<std::string> links;
  std::uint32_t remind_minutes = 5;

  bool operator==(const CalendarSettings&) const = default;
};

struct WeatherSettings {
  bool enabled = false;
  // Belongs with the two coordinates: normalisation clears all three when either coordinate is out
  // of range.
  std::string place;
  // A NaN here would make a record unequal to itself; normalisation replaces it with 0.
  double latitude = 0.0;
  double longitude = 0.0;
  bool fahrenheit = false;

  bool operator==(const WeatherSettings&) const = default;
};

// Minutes after local midnight; start later than end spans midnight.
struct QuietHours {
  bool enabled = false;
  // 1320 is 22:00 and the end, 420, is 07:00, so the default span crosses midnight.
  std::uint32_t start = 1320;
  std::uint32_t end = 420;

  bool operator==(const QuietHours&) const = default;
};

struct MemoSettings {
  // The default is also the upper limit that normalisation applies.
  std::uint32_t max_minutes = 10;
  std::uint32_t keep = 50;

  bool operator==(const MemoSettings&) const = default;
};

struct CalcSettings {
  bool currency = true;

  bool operator==(const CalcSettings&) const = default;
};

struct Settings {
  std::uint32_t version = 1;
  Theme theme = Theme::midnight;
  // Has to match kDefaultAccent in normalize_settings.cpp, or an invalid accent would fall back to
  // a different colour from a new record's.
  std::string accent = "#8b7bff";
  IslandSize size = IslandSize::medium;
  IdleStyle idle_style = IdleStyle::pill;
  bool show_clock = true;
  bool use_24h_clock = false;
  std::string monitor;  // empty: the primary display
  std::uint32_t top_offset = 6;
  bool hide_in_fullscreen = true;
  bool expand_on_hover = true;
  bool peek_new_activities = true;
  // The same text as kDefaultHotkey in normalize_settings.cpp; the two need to change together.
  std::string toggle_hotkey = "Ctrl+Alt+N";  // empty: no shortcut
  AppearanceSettings appearance;
  Features features;
  bool api_enabled = true;
  FocusSettings focus;
  PhoneSettings phone;
  CalendarSettings calendar;
  WeatherSettings weather;
  QuietHours quiet_hours;
  // With true as the default, a damaged file does not bring the tour back. load_settings sets
  // false only when both the settings file and api.json are missing.
  bool tour_done = true;  // only a first run starts with false
  MemoSettings memo;
  CalcSettings calc;

  bool operator==(const Settings&) const = default;
};

inline Settings default_settings() { return Settings{}; }

} // namespace pivra

/*
 * Takes a settings record by value, corrects it field by field and returns it, without reporting
 * what was changed. Numbers are clamped, except times of day, which wrap; long texts are cut,
 * while an invalid accent or hotkey falls back to its default. Lists are cleaned, filtered and
 * freed of duplicates by one shared helper. Each step has to leave its own output unchanged,
 * because the header promises that a second pass has no effect.
 */
#include "app/settings/normalize_settings.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "app/settings/hotkey.h"
#include "core/focus/app_name.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::string_view kDefaultAccent = "#8b7bff";
constexpr std::string_view kDefaultHotkey = "Ctrl+Alt+N";
// Texts and links are limited in bytes, blocklist entries in code points, so the limits are not
// interchangeable.
constexpr std::size_t kMaxTextBytes = 200;
constexpr std::size_t kMaxBlocklistEntryChars = 64;
constexpr std::size_t kMaxBlocklistEntries = 50;
constexpr std::size_t kMaxLinkBytes = 2048;
constexpr std::size_t kMaxLinks = 10;
constexpr std::uint32_t kMinutesPerDay = 1440;

std::uint32_t at_most(std::uint32_t value, std::uint32_t max) { return std::min(value, max); }

// Minute counts where 0 would mean "never": 0 becomes 1.
std::uint32_t one_to(std::uint32_t value, std::uint32_t max) { return std::clamp<std::uint32_t>(value, 1, max); }

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The size is tested first, so text[0] and begin() + 1 are in range even for an empty text. Letter
// case is accepted and kept.
bool is_accent(std::string_view text) {
  return text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), is_hex_digit);
}

std::string cut_text(const std::string& text) { return std::string(cut_to_bytes(text, kMaxTextBytes)); }

// Blank text stays empty, which means no shortcut; only text that does not parse gets the default.
// The rest is printed again from its parsed form, so "alt+ctrl+n" becomes "Ctrl+Alt+N".
std::string canonical_hotkey(std::string_view text) {
  auto trimmed = trim_white_space(text);
  if (trimmed.empty()) return {};
  auto parsed = parse_hotkey(trimmed);
  if (parsed) return hotkey_text(*parsed);
  return std::string(kDefaultHotkey);
}

// Cleaning an app name once can leave something that cleans further
// (" a .exe" gives "a ", "a.exe.exe" gives "a.exe"). The stored entry is
// cleaned until it is stable, so a second normalisation changes nothing; the
// focus tracker cleans entries again before matching, so matching is the same.
std::string stable_app_name(const std::string& entry) {
  std::string current = normalize_app_name(entry);
  // The bound makes the loop end even if cleaning never settles. "tool.exe.exe" becomes
  // "tool.exe", then "tool", and the pass that changes nothing breaks out.
  for (std::size_t guard = 0; guard <= entry.size(); ++guard) {
    std::string next = normalize_app_name(current);
    if (next == current) break;
    current = std::move(next);
  }
  return current;
}

// Keeps the first `max_count` distinct entries that are not empty and pass `fits`.
template <typename Clean, typename Fits>
std::vector<std::string> clean_list(const std::vector<std::string>& entries, std::size_t max_count, Clean clean,
                                    Fits fits) {
  std::vector<std::string> kept;
  std::unordered_set<std::string> seen;
  for (const auto& entry : entries) {
    // The limit counts kept entries, so blanks, duplicates and oversized ones do not use up
    // places.
    if (kept.size() == max_count) break;
    std::string cleaned = clean(entry);
    if (cleaned.empty() || !fits(cleaned)) continue;
    // Duplicates are judged after cleaning, so "Steam.EXE" and "steam" are one entry. The set
    // takes its copy before the move below empties the string.
    if (!seen.insert(cleaned).second) continue;
    kept.push_back(std::move(cleaned));
  }
  return kept;
}

void normalize_appearance(AppearanceSettings& a) {
  // An absent opacity stays absent, while a stored 0 is a value and becomes 30.
  if (a.glass_opacity) a.glass_opacity = std::clamp<std::uint32_t>(*a.glass_opacity, 30, 100);
  a.grain_strength = at_most(a.grain_strength, 100);
  a.glow = at_most(a.glow, 100);
  a.shadow = at_most(a.shadow, 200);
  a.hover_grow = at_most(a.hover_grow, 20);
  a.animation_ms = std::clamp<std::uint32_t>(a.animation_ms, 150, 600);
  a.hover_delay_ms = at_most(a.hover_delay_ms, 1500);
  a.collapse_grace_ms = at_most(a.collapse_grace_ms, 3000);
}

void normalize_focus(FocusSettings& f) {
  f.focus_minutes = one_to(f.focus_minutes, 240);
  f.break_minutes = one_to(f.break_minutes, 60);
  f.idle_minutes = one_to(f.idle_minutes, 30);
  f.blocklist = clean_list(f.blocklist, kMaxBlocklistEntries, stable_app_name, [](const std::string& name) {
    return count_code_points(name) <= kMaxBlocklistEntryChars;
  });
}

void normalize_calendar(CalendarSettings& c) {
  c.remind_minutes = one_to(c.remind_minutes, 30);
  // A link over the limit is dropped, not cut, since a shortened link would be a different
  // address.
  c.links = clean_list(
      c.links, kMaxLinks, [](const std::string& link) { return std::string(trim_white_space(link)); },
      [](const std::string& link) { return link.size() <= kMaxLinkBytes; });
}

void normalize_weather(WeatherSettings& w) {
  w.place = cut_text(w.place);
  // NaN fails every comparison, so ask whether the values lie inside.
  bool inside = std::fabs(w.latitude) <= 90.0 && std::fabs(w.longitude) <= 180.0;
  // One bad coordinate clears all three fields, so a place name is never left beside coordinates
  // that are not its own.
  if (!inside) {
    w.place.clear();
    w.latitude = 0.0;
    w.longitude = 0.0;
  }
}

} // namespace

Settings normalize_settings(Settings s) {
  // Whatever version was read, the record leaves here as version 1.
  s.version = 1;
  if (!is_accent(s.accent)) s.accent = std::string(kDefaultAccent);
  s.monitor = cut_text(s.monitor);
  s.top_offset = at_most(s.top_offset, 200);
  s.toggle_hotkey = canonical_hotkey(s.toggle_hotkey);
  normalize_appearance(s.appearance);
  normalize_focus(s.focus);
  normalize_calendar(s.calendar);
  normalize_weather(s.weather);
  // Wrapping keeps the time of day: 1500 becomes 60 and 1440 becomes 0, where clamping would move
  // both to the end of the day.
  s.quiet_hours.start %= kMinutesPerDay;
  s.quiet_hours.end %= kMinutesPerDay;
  s.memo.max_minutes = one_to(s.memo.max_minutes, 10);
  s.memo.keep = one_to(s.memo.keep, 500);
  return s;
}

} // namespace pivra

/*
 * Walks a settings record by handing a visitor each JSON key together with a reference to its
 * member. RecordOf picks the for_each_field overload for the record's type, const or not, so one
 * list serves both filling a record and writing it out. A nested record is handed over whole, and
 * it is up to the visitor to call for_each_field on it again. A member without a line in its list
 * is neither read nor written.
 */
#pragma once
// One list of every record's keys, in written order, shared by the reader
// and the writers so that the two can never disagree on a name or an order.
// `visit(name, member)` is called once per key; the member is const when the
// record is.

#include <concepts>
#include <type_traits>

#include "app/settings/settings.h"

namespace pivra::settings_fields {

// Drops const from R before comparing: a const Settings argument deduces R as const Settings and
// still selects the Settings list. The match is exact, so one record type cannot reach the list of
// another.
template <typename R, typename Want>
concept RecordOf = std::same_as<std::remove_const_t<R>, Want>;

template <RecordOf<AppearanceSettings> R, typename V>
void for_each_field(R& r, V&& visit) {
  // This member is an optional number, so the visitor has to cope with an absent value, which JSON
  // spells as null.
  visit("glass_opacity", r.glass_opacity);
  visit("grain", r.grain);
  visit("grain_strength", r.grain_strength);
  visit("glow", r.glow);
  visit("shadow", r.shadow);
  visit("shape", r.shape);
  visit("black_notch", r.black_notch);
  visit("hover_grow", r.hover_grow);
  visit("animation_ms", r.animation_ms);
  visit("easing", r.easing);
  visit("hover_delay_ms", r.hover_delay_ms);
  visit("collapse_grace_ms", r.collapse_grace_ms);
  visit("follow_cursor", r.follow_cursor);
  visit("reserve_space", r.reserve_space);
}

template <RecordOf<Features> R, typename V>
void for_each_field(R& r, V&& visit) {
  visit("media", r.media);
  visit("volume", r.volume);
  visit("battery", r.battery);
  visit("microphone", r.microphone);
  visit("downloads", r.downloads);
  visit("clipboard", r.clipboard);
  visit("shelf", r.shelf);
  visit("meetings", r.meetings);
  visit("bluetooth", r.bluetooth);
  visit("camera", r.camera);
  visit("keyboard", r.keyboard);
  visit("lyrics", r.lyrics);
  visit("system_pill", r.system_pill);
}

template <RecordOf<FocusSettings> R, typename V>
void for_each_field(R& r, V&& visit) {
  // The members of one record differ in type, so the visitor must be generic, such as a lambda
  // taking auto&. This list alone passes an enum and a list of strings.
  visit("track_usage", r.track_usage);
  visit("focus_minutes", r.focus_minutes);
  visit("break_minutes", r.break_minutes);
  visit("distraction_mode", r.distraction_mode);
  visit("blocklist", r.blocklist);
  visit("idle_minutes", r.idle_minutes);
  visit("from_calendar", r.from_calendar);
  visit("quiet_phone", r.quiet_phone);
  visit("weekly_report", r.weekly_report);
}

template <RecordOf<PhoneSettings> R, typename V>
void for_each_field(R& r, V&& visit) {
  visit("enabled", r.enabled);
  visit("money_cards", r.money_cards);
}

template <RecordOf<CalendarSettings> R, typename V>
void for_each_field(R& r, V&& visit) {
  visit("links", r.links);
  visit("remind_minutes", r.remind_minutes);
}

template <RecordOf<WeatherSettings> R, typename V>
void for_each_field(R& r, V&& visit) {
  visit("enabled", r.enabled);
  visit("place", r.place);
  // Both coordinates are floating-point members and so accept fractions, where the whole-number
  // members refuse them.
  visit("latitude", r.latitude);
  visit("longitude", r.longitude);
  visit("fahrenheit", r.fahrenheit);
}

template <RecordOf<QuietHours> R, typename V>
void for_each_field(R& r, V&& visit) {
  visit("enabled", r.enabled);
  visit("start", r.start);
  visit("end", r.end);
}

template <RecordOf<MemoSettings> R, typename V>
void for_each_field(R& r, V&& visit) {
  visit("max_minutes", r.max_minutes);
  visit("keep", r.keep);
}

template <RecordOf<CalcSettings> R, typename V>
void for_each_field(R& r, V&& visit) {
  visit("currency", r.currency);
}

template <RecordOf<Settings> R, typename V>
void for_each_field(R& r, V&& visit) {
  // The order of these calls is the order of the top-level keys in the written text. Moving a line
  // changes the file form and breaks its comparison with the golden file. Reading matches by name
  // and does not depend on the order.
  visit("version", r.version);
  visit("theme", r.theme);
  visit("accent", r.accent);
  visit("size", r.size);
  visit("idle_style", r.idle_style);
  visit("show_clock", r.show_clock);
  visit("use_24h_clock", r.use_24h_clock);
  visit("monitor", r.monitor);
  visit("top_offset", r.top_offset);
  visit("hide_in_fullscreen", r.hide_in_fullscreen);
  visit("expand_on_hover", r.expand_on_hover);
  visit("peek_new_activities", r.peek_new_activities);
  visit("toggle_hotkey", r.toggle_hotkey);
  // The visitor gets the whole nested record here, not its members. The writer turns it into a
  // nested object, and the reader extends the key path, as in "appearance.shape".
  visit("appearance", r.appearance);
  visit("features", r.features);
  visit("api_enabled", r.api_enabled);
  visit("focus", r.focus);
  visit("phone", r.phone);
  visit("calendar", r.calendar);
  visit("weather", r.weather);
  visit("quiet_hours", r.quiet_hours);
  visit("tour_done", r.tour_done);
  visit("memo", r.memo);
  visit("calc", r.calc);
}

// True for the records that have a field list above.
template <typename T>
concept Record = requires(T& r) { for_each_field(r, [](const char*, auto&) {}); };

} // namespace pivra::settings_fields

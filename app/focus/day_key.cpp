/*
 * Turns calendar dates into fixed-width text keys and back, and steps or recognises such keys.
 * Both day_key_before and is_day_file go through parse_day_key, so a malformed key gives none or
 * false there.
 */
#include "app/focus/day_key.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

namespace pivra {
namespace {

bool digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits and has no overflow check; parse_day_key passes at most four characters, so the
// value stays at or below 9999.
int number(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

} // namespace

std::string day_key(CivilDate date) { return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day); }

std::optional<CivilDate> parse_day_key(std::string_view key) {
  if (key.size() != 10 || key[4] != '-' || key[7] != '-') return std::nullopt;
  const std::string_view year = key.substr(0, 4), month = key.substr(5, 2), day = key.substr(8, 2);
  if (!digits(year) || !digits(month) || !digits(day)) return std::nullopt;
  // Shape alone is not enough: "2026-02-30" passes the digit checks and is refused here.
  if (!is_valid_date(number(year), number(month), number(day))) return std::nullopt;
  return CivilDate{number(year), static_cast<std::uint8_t>(number(month)), static_cast<std::uint8_t>(number(day))};
}

std::string today_key(std::uint64_t now_ms, const LocalZone& zone) {
  // Far beyond any real clock; keeps the arithmetic below in range.
  constexpr std::uint64_t kLatest = std::numeric_limits<std::int64_t>::max() / 4;
  // The clamp comes before the cast, so a huge unsigned count cannot turn negative.
  std::optional<LocalDateTime> local = local_date_time_of_ms(static_cast<std::int64_t>(std::min(now_ms, kLatest)), zone);
  return day_key(local ? local->date : CivilDate{});
}

std::optional<std::string> day_key_before(std::string_view key, std::uint32_t days) {
  std::optional<CivilDate> date = parse_day_key(key);
  if (!date) return std::nullopt;
  // Widened to 64 bits before the negation, as negating the unsigned value would wrap.
  std::optional<CivilDate> earlier = add_days(*date, -static_cast<std::int64_t>(days));
  if (!earlier) return std::nullopt;
  return day_key(*earlier);
}

bool is_day_file(const std::filesystem::path& path) {
  if (path.extension() != ".json") return false;
  return parse_day_key(path.stem().string()).has_value();
}

} // namespace pivra

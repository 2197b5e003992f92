#pragma once
// Day keys: local calendar dates written "%Y-%m-%d", which name the day files
// of the usage history ("2026-03-09.json").

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/calendar/civil_date.h"
#include "core/calendar/local_zone.h"

namespace pivra {

std::string day_key(CivilDate date);
// Exactly four digits, '-', two, '-', two, naming a real date.
std::optional<CivilDate> parse_day_key(std::string_view key);

// The local date of the instant `now_ms` in `zone`.
std::string today_key(std::uint64_t now_ms, const LocalZone& zone);

// The key `days` days before `key`; none when `key` is not a date.
std::optional<std::string> day_key_before(std::string_view key, std::uint32_t days);

// A file whose extension is exactly "json" and whose stem is a day key.
bool is_day_file(const std::filesystem::path& path);

} // namespace pivra

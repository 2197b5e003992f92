// Hostile feed text must never crash the reader or the listing.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "core/calendar/content_lines.h"
#include "core/calendar/occurrences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto local_zone = pivra::named_local_zone("Europe/Berlin");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = pivra::read_calendar_text(text);
  auto* root = std::get_if<pivra::CalendarComponent>(&read);
  if (!root) return 0;
  const std::uint64_t now = 1711800000000; // 2024-03-30, the eve of a daylight-saving change
  std::vector<pivra::CalendarFeed> feeds{pivra::read_calendar_feed(*root)};
  (void)pivra::calendar_occurrences(feeds, now - 600000, now, *local_zone);
  return 0;
}

/*
 * Holds the rules for reading and showing download names, sizes and ages. The functions work only
 * on their arguments, without file access or shared state, so each can be called alone and in any
 * order.
 */
#include "app/providers/downloads/download_names.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::array<std::string_view, 5> kPartialExtensions = {"crdownload", "part", "partial", "download",
                                                                 "opdownload"};
constexpr std::string_view kUnconfirmed = "Unconfirmed ";

} // namespace

// Two kinds of "nothing" are told apart: nullopt means no partial download, an empty
// PartialDownload means one whose final name is unknown.
std::optional<PartialDownload> download_entry_kind(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A dot at the start leaves no stem, so ".crdownload" is not partial.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view extension = name.substr(dot + 1);
  // Most names are no partial download: a cheap test of the length first.
  if (extension.size() < 4 || extension.size() > 10) return std::nullopt;
  if (!is_valid_utf8(extension)) return std::nullopt;
  const std::string lower = ascii_lower(extension);
  if (std::find(kPartialExtensions.begin(), kPartialExtensions.end(), lower) == kPartialExtensions.end()) {
    return std::nullopt;
  }
  const std::string stem = sanitize_utf8(name.substr(0, dot));
  // kUnconfirmed ends in a space, so "Unconfirmed.crdownload" still gives the name "Unconfirmed".
  if (stem.empty() || stem.rfind(kUnconfirmed, 0) == 0 || stem.front() == '.') return PartialDownload{};
  return PartialDownload{stem};
}

std::string file_size_text(std::uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{} B", bytes);
  static constexpr std::array<std::string_view, 4> kUnits = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  while (value >= 1024.0 && unit + 1 < kUnits.size()) {
    value /= 1024.0;
    ++unit;
  }
  // The unit is chosen before rounding: 1048575 bytes are just under 1024 KB and print as "1024
  // KB", not "1.0 MB".
  if (value >= 100.0) return fmt::format("{:.0f} {}", value, kUnits[unit]);
  return fmt::format("{:.1f} {}", value, kUnits[unit]);
}

std::string short_file_name(std::string_view name) {
  const std::size_t length = count_code_points(name);
  if (length <= 60) return std::string(name);
  const std::string_view head = cut_to_code_points(name, 40);
  // The last 16 characters: skip all but them from the front.
  std::string_view tail = name;
  // length is at least 61 here, so the subtraction cannot wrap and head and tail do not overlap.
  for (std::size_t skipped = 0; skipped < length - 16; ++skipped) {
    tail.remove_prefix(cut_to_code_points(tail, 1).size());
  }
  return fmt::format("{}…{}", head, tail);
}

bool is_recent_file(FileTimeNs now, std::uint64_t max_age_ms, FileTimeNs written) {
  if (now < written) return false;
  // Subtracted as unsigned because the distance between two signed times can exceed the signed
  // range. The division drops part milliseconds, so 5'000'999'999 ns count as 5000 ms.
  const std::uint64_t age = (static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(written)) / 1'000'000;
  return age <= max_age_ms;
}

} // namespace pivra

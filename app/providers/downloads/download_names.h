#pragma once
// How the Downloads folder's entries read: which names are downloads in
// progress and what they will be called, the sizes and names the cards
// show, and which finished files are recent.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pivra {

// A partial download: `final_name` is the name it will have when finished,
// when the partial name tells.
struct PartialDownload {
  std::optional<std::string> final_name;
  bool operator==(const PartialDownload&) const = default;
};

// report.pdf.crdownload: partial, final name report.pdf. Extensions
// (compared in lower case): crdownload, part, partial, download, opdownload.
// "Unconfirmed 123.crdownload" and ".tmp123.part" are partial without a
// final name; notes.txt and .crdownload are not partial.
std::optional<PartialDownload> download_entry_kind(std::string_view file_name);

// "512 B", "1.5 KB", "146 KB", "5.0 TB" (1024 to the unit, at most TB).
std::string file_size_text(std::uint64_t bytes);

// Names of more than 60 characters become their first 40, "…" and their
// last 16.
std::string short_file_name(std::string_view name);

// Modification times are nanoseconds since the Unix epoch.
using FileTimeNs = std::int64_t;

// Whether a file written at `written` is at most `max_age_ms` old at `now`;
// a file from the future is not.
bool is_recent_file(FileTimeNs now, std::uint64_t max_age_ms, FileTimeNs written);

} // namespace pivra

#pragma once
// Every lyrics answer, kept across restarts in lyrics.json: one compact JSON
// object from cache key ("artist|title", cleaned and normalised) to
// {"found": <Lyrics>, "fetched_ms": N}. Found lyrics stay until the cache
// holds more than 300 entries and they are the oldest; "NotFound" is asked
// again after seven days.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/providers/lyrics/lyrics.h"

namespace pivra {

inline constexpr std::size_t kLyricsCacheEntries = 300;
inline constexpr std::uint64_t kNotFoundKeptMs = 604800000;  // 7 days
// A larger lyrics.json is damaged, or not ours: it is not read.
inline constexpr std::size_t kLyricsCacheFileLimit = 64 * 1024 * 1024;
inline constexpr std::string_view kLyricsCacheSaveFailed = "[pivra] could not save the lyrics cache: {}";

struct LyricsEntry {
  Lyrics found;
  std::uint64_t fetched_ms = 0;  // when the lookup that found it started
  bool operator==(const LyricsEntry&) const = default;
};

using LyricsEntries = std::map<std::string, LyricsEntry, std::less<>>;

// "{}|{}" of the cleaned, normalised artist and title.
std::string lyrics_cache_key(std::string_view artist, std::string_view title);

class LyricsCache {
 public:
  LyricsCache(std::filesystem::path path, LyricsEntries entries)
      : path_(std::move(path)), entries_(std::move(entries)) {}

  const std::filesystem::path& path() const { return path_; }

  // A usable answer for `key` at `now`: any found lyrics, or a NotFound that
  // is at most 604799999 ms old.
  std::optional<Lyrics> find(std::string_view key, std::uint64_t now) const;
  // Keeps the answer (the oldest entries go beyond 300) and rewrites the
  // file; a failed write is logged and the entry stays in memory.
  void store(std::string key, LyricsEntry entry);

  LyricsEntries entries() const;

 private:
  std::filesystem::path path_;
  mutable std::mutex mutex_;
  LyricsEntries entries_;
};

// The cache as the file holds it: empty when the file is missing, unreadable
// (a link is followed only to the user's regular file), too large or not an object of
// entries. NotFound entries 7 days old or older are dropped.
LyricsEntries load_lyrics_cache(const std::filesystem::path& path, std::uint64_t now);
std::string write_lyrics_cache(const LyricsEntries& entries);

} // namespace pivra

/*
 * Keeps lyrics answers in a map and mirrors the map to a JSON file. Loading yields the entries a
 * LyricsCache is built with; from then on memory is what lookups see, and each store rewrites the
 * whole file. One mutex guards the entries, and copies are handed out, so callers hold nothing
 * that a later store could change. An expired NotFound is skipped by find and dropped by the next
 * load.
 */
#include "app/providers/lyrics/lyrics_cache.h"

#include <array>
#include <cstdio>

#include <fmt/format.h>

#include "core/base/stored_file.h"
#include "core/base/read_file.h"
#include "core/lyrics/lyrics_text.h"

namespace pivra {
namespace {

constexpr std::array<std::string_view, 2> kEntryKeys = {"found", "fetched_ms"};

JsonResult<LyricsEntry> read_entry(const JsonValue& value) {
  JsonObjectReader r(value, "struct Entry", kEntryKeys, UnknownKeys::skip);
  std::optional<Lyrics> found = r.get("found", Need::required, read_lyrics);
  std::optional<std::uint64_t> fetched_ms = r.get("fetched_ms", Need::required, read_u64);
  // Both values may be dereferenced below because a missing or wrong one has led to a return here.
  if (std::optional<JsonError> problem = r.finish()) return *problem;
  return LyricsEntry{std::move(*found), *fetched_ms};
}

// An entry dated after `now`, as when the clock was set back, has age 0; a plain subtraction would
// wrap to a huge age.
std::uint64_t age(std::uint64_t now, std::uint64_t fetched_ms) { return now > fetched_ms ? now - fetched_ms : 0; }

bool is_not_found(const Lyrics& lyrics) { return std::holds_alternative<LyricsNotFound>(lyrics); }

} // namespace

// Cleaning comes before normalising, so variants of one track share a key: "SomeoneVEVO feat.
// Other" with "Don't Stop (Remastered)" gives "someone|don't stop".
std::string lyrics_cache_key(std::string_view artist, std::string_view title) {
  return lyrics_key(clean_artist_name(artist)) + "|" + lyrics_key(clean_track_title(title));
}

std::optional<Lyrics> LyricsCache::find(std::string_view key, std::uint64_t now) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  // The expired entry stays in the map, since find is const; the answer of the new lookup replaces
  // it.
  if (is_not_found(found->second.found) && age(now, found->second.fetched_ms) >= kNotFoundKeptMs) return std::nullopt;
  return found->second.found;
}

void LyricsCache::store(std::string key, LyricsEntry entry) {
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(std::move(key), std::move(entry));
  // Each round drops the entry with the smallest time; among equal times the first key in order
  // goes. The entry just added has no special standing and goes too if it is the oldest.
  while (entries_.size() > kLyricsCacheEntries) {
    auto oldest = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->second.fetched_ms < oldest->second.fetched_ms) oldest = it;
    }
    entries_.erase(oldest);
  }
  // Written with the lock still held, so that files land in the order of the stores and an older
  // state cannot overwrite a newer one.
  Status written = save_stored_file(path_, write_lyrics_cache(entries_));
  if (!written) {
    fmt::print(stderr, "{}\n", fmt::format(fmt::runtime(kLyricsCacheSaveFailed), written.error().message));
    std::fflush(stderr);
  }
}

LyricsEntries LyricsCache::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

LyricsEntries load_lyrics_cache(const std::filesystem::path& path, std::uint64_t now) {
  Result<std::string, FileReadError> text = read_stored_file(path, kLyricsCacheFileLimit);
  if (!text) return {};
  auto document = parse_json(*text);
  if (!document || document->kind != JsonKind::object) return {};
  LyricsEntries entries;
  for (const JsonMember& member : document->members) {
    JsonResult<LyricsEntry> entry = read_entry(member.value);
    // One unreadable entry discards the whole file's content, not just itself.
    if (!entry) return {};
    if (is_not_found(entry->found) && age(now, entry->fetched_ms) >= kNotFoundKeptMs) {
      // A key may occur twice in the file and its last occurrence counts, so an expired one also
      // removes what an earlier one put in.
      entries.erase(member.key);
      continue;
    }
    entries.insert_or_assign(member.key, std::move(*entry));
  }
  return entries;
}

std::string write_lyrics_cache(const LyricsEntries& entries) {
  JsonWriter out;
  out.begin_object();
  // The map is ordered by key, so equal entries give the same text.
  for (const auto& [key, entry] : entries) {
    out.key(key);
    out.begin_object();
    out.key("found");
    write_lyrics(out, entry.found);
    out.key("fetched_ms");
    out.unsigned_integer(entry.fetched_ms);
    out.end_object();
  }
  out.end_object();
  return out.take();
}

} // namespace pivra

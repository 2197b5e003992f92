#pragma once
// Finds the lyrics of a track, preferably as synced lines: the cache first,
// then the lyrics service's "get" request for the exact track, then its
// search. At most two requests of at most 10 s each; every answer the
// service gave is cached, no error is.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/http/http_client.h"
#include "app/providers/lyrics/lyrics.h"
#include "app/providers/lyrics/lyrics_cache.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kLyricsServiceUrl = "https://lrclib.net/api";
inline constexpr std::chrono::milliseconds kLyricsRequestLimit = std::chrono::seconds(10);
inline constexpr std::size_t kLyricsReplyLimit = 10 * 1024 * 1024;

// Where and how lookups reach the service.
struct LyricsService {
  std::string base_url = std::string(kLyricsServiceUrl);  // the API root, without a final '/'
  HttpClientMaker make_client;
  std::chrono::milliseconds request_limit = kLyricsRequestLimit;
  std::function<std::uint64_t()> now;
};

// The service of the running application: PIVRA_LYRICS_URL (http or https)
// when set, else the public one; clients from http_agent.
LyricsService lyrics_service_from_env();

struct LyricsRequest {
  std::string artist;
  std::string title;
  std::optional<std::string> album;
  std::optional<std::uint64_t> duration_ms;
};

// The answer, or one sentence for the page.
Result<Lyrics, std::string> lookup_lyrics(LyricsCache& cache, const LyricsService& service,
                                          const LyricsRequest& request);

// "LRCLIB is unreachable: {}", "LRCLIB is busy (rate limited)" or
// "LRCLIB answered {}".
std::string lyrics_fetch_error(const HttpError& error);

// application/x-www-form-urlencoded pairs, in the order given.
std::string form_query(const std::vector<std::pair<std::string_view, std::string>>& pairs);

} // namespace pivra

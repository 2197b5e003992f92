/*
 * Turns an artist and a title into lyrics by way of the cache and up to two HTTP requests.
 * lookup_lyrics runs the steps in order and stops at the first one that settles the matter; the
 * helpers build the query, fetch a body, parse it and turn a failure into a sentence for the page.
 * A 404 or a record without usable lyrics at the first request moves on to the search, while other
 * failures end the lookup. The cache is written at the very end, which is how errors stay out of
 * it.
 */
#include "app/providers/lyrics/lookup_lyrics.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/http/http_agent.h"
#include "app/providers/lyrics/lyrics_record.h"
#include "core/base/clock.h"
#include "core/json/json_parser.h"
#include "core/lyrics/lyrics_text.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::string_view kUnexpectedReply = "LRCLIB sent an unexpected reply: {}";

// Whole seconds, only for a length the service can match (1 s to one hour).
std::optional<std::uint64_t> duration_seconds(std::optional<std::uint64_t> duration_ms) {
  if (!duration_ms) return std::nullopt;
  // Adding 500 before the division rounds to the nearest second: 499 ms gives 0 and is refused,
  // 500 gives 1, 3600499 gives 3600, and 3600500 gives 3601 and is refused. The sum stops at
  // UINT64_MAX instead of wrapping, so a huge length stays above the hour.
  const std::uint64_t ms = *duration_ms > UINT64_MAX - 500 ? UINT64_MAX : *duration_ms + 500;
  const std::uint64_t seconds = ms / 1000;
  if (seconds < 1 || seconds > 3600) return std::nullopt;
  return seconds;
}

// Gives the body, or the error with its status still in it, because the caller has to tell a 404
// from the rest.
Result<std::string, HttpError> fetch(HttpClient& client, const LyricsService& service, const std::string& url) {
  HttpRequest request{url};
  request.time_limit = service.request_limit;
  Result<HttpText, HttpError> reply = client.get_text(request, kLyricsReplyLimit);
  if (!reply) return reply.take_error();
  return std::move(reply->body);
}

// A reply too long to read fails with the reader's own text; other failures
// are the service's.
std::string failure_text(const HttpError& error) {
  // Compared with the error the reader makes for this same limit, since lyrics_fetch_error would
  // replace its message with a sentence about the service.
  if (error == http_reply_too_long(kLyricsReplyLimit)) return error.message;
  return lyrics_fetch_error(error);
}

// T appears in the result alone, so callers have to name it.
template <class T, class Reader>
Result<T, std::string> read_reply(const std::string& body, Reader&& read) {
  auto value = read_json(body, read);
  if (!value) return fmt::format(fmt::runtime(kUnexpectedReply), value.error().text());
  return std::move(*value);
}

} // namespace

LyricsService lyrics_service_from_env() {
  LyricsService service;
  // A variable that is set but empty counts as unset.
  if (const char* url = std::getenv("PIVRA_LYRICS_URL"); url && *url) service.base_url = url;
  while (service.base_url.ends_with('/')) service.base_url.pop_back();
  service.make_client = http_agent_maker();
  service.now = now_ms;
  return service;
}

// Escapes byte by byte, so a UTF-8 character becomes several escapes: the apostrophe U+2019 is
// written %E2%80%99. The bytes are taken as unsigned char, which keeps those above 127 from being
// formatted as negative numbers. "Album & Co" becomes "Album+%26+Co".
std::string form_query(const std::vector<std::pair<std::string_view, std::string>>& pairs) {
  auto encode = [](std::string& out, std::string_view text) {
    for (unsigned char c : text) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
          c == '.' || c == '_') {
        out.push_back(static_cast<char>(c));
      } else if (c == ' ') {
        out.push_back('+');
      } else {
        out += fmt::format("%{:02X}", c);
      }
    }
  };
  std::string query;
  for (const auto& [key, value] : pairs) {
    if (!query.empty()) query.push_back('&');
    encode(query, key);
    query.push_back('=');
    encode(query, value);
  }
  return query;
}

std::string lyrics_fetch_error(const HttpError& error) {
  // No status means that no HTTP answer came, as with a refused connection or a time-out.
  if (!error.status) return fmt::format("LRCLIB is unreachable: {}", error.message);
  if (*error.status == 429) return "LRCLIB is busy (rate limited)";
  return fmt::format("LRCLIB answered {}", *error.status);
}

Result<Lyrics, std::string> lookup_lyrics(LyricsCache& cache, const LyricsService& service,
                                          const LyricsRequest& request) {
  const std::string_view title = trim_white_space(request.title);
  // A blank title is answered before the cache and the client are touched, so nothing is stored
  // for it.
  if (title.empty()) return Lyrics(LyricsNotFound{});
  // Read once, before the requests: the same time judges the age of a cached answer and dates the
  // new one.
  const std::uint64_t now = service.now ? service.now() : now_ms();
  std::string key = lyrics_cache_key(request.artist, request.title);
  if (std::optional<Lyrics> cached = cache.find(key, now)) return std::move(*cached);

  // Made after the cache had its say, so a cached answer is given even where no client can be
  // made.
  Result<std::unique_ptr<HttpClient>> client = service.make_client();
  if (!client) return client.error().message;

  const std::string artist = clean_artist_name(request.artist);
  // The artist is cleaned but the title is merely trimmed: "(Remastered)" stays in this request
  // for the exact track and is dropped for the search below.
  std::vector<std::pair<std::string_view, std::string>> get_query{{"artist_name", artist},
                                                                  {"track_name", std::string(title)}};
  if (request.album && !is_blank(*request.album)) {
    get_query.emplace_back("album_name", std::string(trim_white_space(*request.album)));
  }
  if (std::optional<std::uint64_t> seconds = duration_seconds(request.duration_ms)) {
    get_query.emplace_back("duration", std::to_string(*seconds));
  }

  // Empty means "not settled yet" and leads to the search.
  std::optional<Lyrics> result;
  Result<std::string, HttpError> got = fetch(**client, service, service.base_url + "/get?" + form_query(get_query));
  if (got) {
    Result<LyricsRecord, std::string> record = read_reply<LyricsRecord>(*got, read_lyrics_record);
    if (!record) return record.error();
    // Stays empty when the record holds no usable lyrics, for example blank plain text and synced
    // text without time tags.
    result = lyrics_from_record(*record, true);
  } else if (got.error().status != 404) {
    // A 404 says that the service does not know this exact track, which the search may still find.
    return failure_text(got.error());
  }

  if (!result) {
    const std::string cleaned_title = clean_track_title(request.title);
    Result<std::string, HttpError> found = fetch(
        **client, service, service.base_url + "/search?" + form_query({{"track_name", cleaned_title}, {"artist_name", artist}}));
    if (!found) return failure_text(found.error());
    Result<std::vector<LyricsRecord>, std::string> records =
        read_reply<std::vector<LyricsRecord>>(*found, list_reader(read_lyrics_record));
    if (!records) return records.error();
    // No fitting candidate is an answer too: NotFound is stored like the others.
    result = choose_lyrics_candidate(*records, artist, cleaned_title, request.duration_ms)
                 .value_or(Lyrics(LyricsNotFound{}));
  }

  // The cache gets a copy, as the result itself is moved out in the next statement.
  cache.store(std::move(key), LyricsEntry{*result, now});
  return std::move(*result);
}

} // namespace pivra

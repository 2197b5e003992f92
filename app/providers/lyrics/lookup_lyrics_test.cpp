// Lookups against a lyrics service on the loopback interface, over HTTPS with
// a test authority only these clients trust.

#include "app/providers/lyrics/lookup_lyrics.h"

#include <gtest/gtest.h>

#include "app/http/http_agent.h"
#include "app/settings/temp_folder_for_test.h"
#include "core/testing/https_test_server.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using test::TestHttpsServer;
using test::TestReply;

// A fixed clock, so that ages and stored times can be compared to the millisecond.
constexpr std::uint64_t kNow = 1'800'000'000'000;
// Holds plain and synced lyrics at once, so a result equal to kSynced also shows that the synced
// ones are preferred.
const std::string kSyncedRecord =
    R"({"trackName":"Song","artistName":"Someone","duration":180,"instrumental":false,)"
    R"("plainLyrics":"la la","syncedLyrics":"[00:01.00]la\n[00:02.50]la"})";
// The time tags in milliseconds: 00:02.50 is 2500.
const Lyrics kSynced = SyncedLyrics{{{1000, "la"}, {2500, "la"}}};

// One service, one cache and one temporary folder for a single case. The cache builds its path
// from `folder`, so `folder` has to be declared before it.
struct Lookup {
  TempFolder folder;
  TestHttpsServer server;
  LyricsCache cache{folder / "lyrics.json", {}};
  LyricsService service;

  Lookup() { use(server); }
  explicit Lookup(test::TestHandler handler) : server(std::move(handler)) { use(server); }

  void use(const TestHttpsServer& s) {
    EXPECT_TRUE(s.running()) << s.error();
    service.base_url = s.url("/api");
    // The test server's certificate comes from its own authority, which the client must be told
    // about.
    service.make_client = http_agent_maker(HttpAgentOptions{s.ca_file()});
    service.now = [] { return kNow; };
  }
  Result<Lyrics, std::string> find(LyricsRequest request) { return lookup_lyrics(cache, service, request); }
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const test::TestRequest& r : server.requests()) out.push_back(r.target);
    return out;
  }
};

// The answer as the page receives it, or the sentence.
std::string answer(const Result<Lyrics, std::string>& found) {
  // One string for both outcomes lets a single comparison cover them and shows the sentence when a
  // lookup fails unexpectedly.
  return found ? write_lyrics(*found) : "error: " + found.error();
}

// Each field needs some treatment: the artist carries "VEVO" and a guest, the title outer spaces,
// a typographic apostrophe and "(Remastered)", and the album an "&" that has to be escaped.
LyricsRequest song(std::optional<std::uint64_t> duration_ms = 180000) {
  return LyricsRequest{"SomeoneVEVO feat. Other", "  Don\u2019t Stop (Remastered) ", " Album & Co ", duration_ms};
}

TEST(LookupLyrics, AskForTheTrackThenSearchWithTheCleanedNames) {
  Lookup l;
  l.server.route("/api/get", {404, R"({"code":404,"name":"TrackNotFound"})"});
  // The first candidate has synced lyrics but another title; the second has plain lyrics and a
  // title that matches once the apostrophes are normalised.
  l.server.route("/api/search", {200, "[" + kSyncedRecord + R"(,{"trackName":"Don't Stop","artistName":"Someone",)"
                                          R"("duration":180,"plainLyrics":"words"}])"});
  Result<Lyrics, std::string> found = l.find(song());
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(*found, Lyrics(PlainLyrics{"words"}));  // the exact title wins
  // The first target keeps "(Remastered)" and carries album and duration; the second has the
  // cleaned title and the artist alone.
  EXPECT_EQ(l.targets(), (std::vector<std::string>{
                             "/api/get?artist_name=Someone&track_name=Don%E2%80%99t+Stop+%28Remastered%29&"
                             "album_name=Album+%26+Co&duration=180",
                             "/api/search?track_name=Don%E2%80%99t+Stop&artist_name=Someone"}));
  for (const test::TestRequest& r : l.server.requests()) EXPECT_EQ(r.header("user-agent"), "Pivra/0.5.2");

  // Answered from the cache from now on, under the normalised key.
  EXPECT_EQ(l.cache.entries().count("someone|don't stop"), 1u);
  // Another spelling of the artist and other capitals lead to the same key, so the request count
  // stays at 2.
  EXPECT_EQ(answer(l.find(LyricsRequest{"Someone", "DON'T STOP", std::nullopt, std::nullopt})), answer(found));
  EXPECT_EQ(l.server.request_count(), 2u);
}

TEST(LookupLyrics, TheTracksOwnRecordNeedsNoSearch) {
  Lookup l;
  l.server.route("/api/get", {200, kSyncedRecord});
  EXPECT_EQ(answer(l.find(song())), write_lyrics(kSynced));
  EXPECT_EQ(l.server.request_count(), 1u);

  // A record without lyrics leads to the search, whose empty list is cached
  // as NotFound.
  l.server.route("/api/get", {200, R"({"trackName":"Other","plainLyrics":"  ","syncedLyrics":"no tags"})"});
  l.server.route("/api/search", {200, "[]"});
  EXPECT_EQ(answer(l.find(LyricsRequest{"A", "Other", std::nullopt, std::nullopt})), write_lyrics(LyricsNotFound{}));
  // One request for the first song, then "get" and "search" for the second.
  EXPECT_EQ(l.server.request_count(), 3u);
  EXPECT_EQ(l.cache.entries().at("a|other"), (LyricsEntry{LyricsNotFound{}, kNow}));
}

TEST(LookupLyrics, DurationsSentOnlyWhenTheyRoundIntoOneSecondToAnHour) {
  // Album and duration are the last pairs of the query, so its end tells whether a duration was
  // sent: without one it ends with the album.
  const struct {
    std::optional<std::uint64_t> ms;
    std::string_view query_end;
  } cases[] = {
      {499, "album_name=Album+%26+Co"},          {500, "&duration=1"},
      {3600499, "&duration=3600"},               {3600500, "album_name=Album+%26+Co"},
      {std::nullopt, "album_name=Album+%26+Co"}, {UINT64_MAX, "album_name=Album+%26+Co"},
  };
  for (const auto& c : cases) {
    // A new cache for each case: all of them share artist and title, so a kept answer would spare
    // the next case its request.
    Lookup l;
    l.server.route("/api/get", {200, kSyncedRecord});
    ASSERT_TRUE(l.find(song(c.ms)));
    ASSERT_EQ(l.server.request_count(), 1u);
    EXPECT_TRUE(l.targets()[0].ends_with(c.query_end)) << l.targets()[0];
  }
}

TEST(LookupLyrics, FailuresGiveTheirSentencesAndAreNotCached) {
  // `requests` tells where the lookup stopped: 1 at "get", 2 at the search. A 404 moves on from
  // "get" but is a failure when the search gives it. The replies with status 200 fail later, in
  // parsing, apart from the last one, which is a single byte over the size limit.
  const struct {
    TestReply get;
    std::optional<TestReply> search;
    std::string sentence;
    std::size_t requests;
  } cases[] = {
      {{500, "oops"}, std::nullopt, "LRCLIB answered 500", 1},
      {{429, ""}, std::nullopt, "LRCLIB is busy (rate limited)", 1},
      {{404, ""}, TestReply{404, ""}, "LRCLIB answered 404", 2},
      {{404, ""}, TestReply{429, ""}, "LRCLIB is busy (rate limited)", 2},
      {{200, "<html>"}, std::nullopt, "LRCLIB sent an unexpected reply: expected value at line 1 column 1", 1},
      {{200, R"({"duration":"3:00"})"}, std::nullopt,
       "LRCLIB sent an unexpected reply: invalid type: string \"3:00\", expected f64 at line 1 column 18", 1},
      {{404, ""}, TestReply{200, R"({"trackName":"Song"})"},
       "LRCLIB sent an unexpected reply: invalid type: map, expected a sequence at line 1 column 0", 2},
      {{200, std::string(kLyricsReplyLimit + 1, ' ')}, std::nullopt, http_reply_too_long(kLyricsReplyLimit).message, 1},
  };
  for (const auto& c : cases) {
    Lookup l;
    l.server.route("/api/get", c.get);
    if (c.search) l.server.route("/api/search", *c.search);
    Result<Lyrics, std::string> found = l.find(song());
    ASSERT_FALSE(found) << c.sentence;
    EXPECT_EQ(found.error(), c.sentence);
    EXPECT_EQ(l.server.request_count(), c.requests) << c.sentence;
    // An error must leave no trace in memory or on disk, or a passing fault would be served as the
    // answer later.
    EXPECT_TRUE(l.cache.entries().empty());
    EXPECT_FALSE(std::filesystem::exists(l.folder / "lyrics.json"));
  }
}

TEST(LookupLyrics, AServiceThatStallsOrCannotBeReachedIsUnreachable) {
  // The handler holds its response back, so the request ends by its time limit and has no status
  // to report.
  Lookup stalled([](const test::TestRequest&, test::TestResponse& response) { response.hold(); });
  stalled.service.request_limit = 300ms;  // the application waits 10 s
  Result<Lyrics, std::string> found = stalled.find(song());
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().rfind("LRCLIB is unreachable: ", 0), 0u) << found.error();

  Lookup unreachable;
  // Nothing is expected to listen on port 1, so the connection itself fails.
  unreachable.service.base_url = "https://127.0.0.1:1/api";
  found = unreachable.find(song());
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().rfind("LRCLIB is unreachable: ", 0), 0u) << found.error();

  Lookup no_tls;
  // A client that cannot be made is reported in its own words, without a sentence about the
  // service.
  no_tls.service.make_client = [] { return Result<std::unique_ptr<HttpClient>>(Error{"TLS is unavailable: gone"}); };
  EXPECT_EQ(no_tls.find(song()).error(), "TLS is unavailable: gone");
  EXPECT_TRUE(stalled.cache.entries().empty());
}

TEST(LookupLyrics, CachedAnswersAndTheirAges) {
  Lookup l;
  l.server.route("/api/get", {200, kSyncedRecord});
  // The same key that lookup_lyrics derives, so entries stored here by hand are the ones it finds.
  const std::string key = lyrics_cache_key("Someone", "Song");
  // A blank title asks nothing and keeps nothing.
  EXPECT_EQ(answer(l.find(LyricsRequest{"Someone", " \t ", std::nullopt, std::nullopt})), write_lyrics(LyricsNotFound{}));
  EXPECT_EQ(l.server.request_count(), 0u);
  EXPECT_TRUE(l.cache.entries().empty());

  // One millisecond short of seven days: still used. The server would give synced lyrics, so
  // NotFound can come from the cache alone.
  l.cache.store(key, {LyricsNotFound{}, kNow - 604799999});
  EXPECT_EQ(answer(l.find(LyricsRequest{"Someone", "Song", std::nullopt, std::nullopt})), write_lyrics(LyricsNotFound{}));
  EXPECT_EQ(l.server.request_count(), 0u);

  // Exactly seven days old: no longer used, and the service is asked again.
  l.cache.store(key, {LyricsNotFound{}, kNow - 604800000});
  EXPECT_EQ(answer(l.find(LyricsRequest{"Someone", "Song", std::nullopt, std::nullopt})), write_lyrics(kSynced));
  EXPECT_EQ(l.server.request_count(), 1u);
  // Read back from the file, to show that the new answer replaced the old entry there, with the
  // time of this lookup.
  EXPECT_EQ(load_lyrics_cache(l.folder / "lyrics.json", kNow).at(key), (LyricsEntry{kSynced, kNow}));
}

} // namespace
} // namespace pivra

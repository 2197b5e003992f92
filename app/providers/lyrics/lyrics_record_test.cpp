/*
 * Checks reading one service record, the lyrics a record yields, the choice among several and the
 * title matching beneath it. The tables use small records built by the helpers, and most differ in
 * a single respect, so a failing row points at one rule. Requests in the choice table are for
 * "Song" by "Someone".
 */
#include "app/providers/lyrics/lyrics_record.h"

#include <gtest/gtest.h>

#include "core/json/json_parser.h"
#include "core/lyrics/lyrics_text.h"

namespace pivra {
namespace {

// Takes synced before plain, the reverse of the struct's order, and swaps them when building it.
// Both have the same type, so a mix-up would compile.
LyricsRecord record(std::string track, std::string artist, std::optional<double> seconds,
                    std::optional<std::string> synced, std::optional<std::string> plain, bool instrumental = false) {
  return LyricsRecord{std::move(track), std::move(artist), seconds, instrumental, std::move(plain), std::move(synced)};
}

// These return the variant type, so the tables can compare results and expectations directly.
Lyrics synced(std::vector<Line> lines) { return SyncedLyrics{std::move(lines)}; }
Lyrics plain(std::string text) { return PlainLyrics{std::move(text)}; }

TEST(LyricsRecord, ReadsTheServicesRecordsStrictlyByType) {
  auto read = [](std::string_view text) { return read_json(text, read_lyrics_record); };
  // An unknown key and a null artist are both accepted, the null reading as none.
  auto full = read(R"({"id":7,"trackName":"Song","artistName":null,"duration":233.5,"instrumental":false,)"
                   R"("plainLyrics":"la","syncedLyrics":"[00:01.00]la"})");
  ASSERT_TRUE(full) << full.error().text();
  EXPECT_EQ(full->track_name, "Song");
  EXPECT_EQ(full->artist_name, std::nullopt);
  EXPECT_EQ(full->duration, 233.5);
  EXPECT_EQ(full->synced_lyrics, "[00:01.00]la");
  EXPECT_TRUE(read("{}"));
  // Wrong types, null for the flag, a repeated key, a non-object and trailing text: each makes the
  // read fail as a whole.
  for (std::string_view bad : {R"({"duration":"233"})", R"({"instrumental":null})", R"({"trackName":5})",
                               R"({"trackName":"a","trackName":"b"})", "[]", R"({} x)"}) {
    EXPECT_FALSE(read(bad)) << bad;
  }
}

TEST(LyricsRecord, TheLyricsARecordGives) {
  // Written out of time order on purpose: the expected lines come back sorted, at 1000 and then
  // 2000 ms.
  const std::string lrc = "[00:02.00]two\n[00:01.00]one";
  const struct {
    LyricsRecord record;
    // Stands for the length check made by the caller. With false, plain text comes first even
    // though the record has timed lines, and blank plain text falls back to those lines joined by
    // a newline.
    bool use_synced;
    std::optional<Lyrics> lyrics;
  } cases[] = {
      {record("S", "A", 1, lrc, "plain", true), true, InstrumentalLyrics{}},
      {record("S", "A", 1, lrc, "plain"), true, synced({{1000, "one"}, {2000, "two"}})},
      {record("S", "A", 1, lrc, "  untrimmed "), false, plain("  untrimmed ")},
      {record("S", "A", 1, lrc, "   "), false, plain("one\ntwo")},
      {record("S", "A", 1, "no tags here", std::nullopt), true, std::nullopt},
      {record("S", "A", 1, std::nullopt, std::nullopt), true, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(lyrics_from_record(c.record, c.use_synced), c.lyrics);
}

TEST(LyricsRecord, ChoosesAmongSearchResults) {
  const std::string lrc = "[00:01.00]line";
  // Lengths are in seconds in the records and in milliseconds in the request, so 203 against
  // 200000 is a gap of 3000 ms, the last value that still counts as close.
  const struct {
    std::string_view why;
    // Order matters for ties. In the "closer duration" row the gaps are 2000, 1000 and 3000 ms,
    // all close, and the winner sits in the middle, so picking the first or the last would fail.
    std::vector<LyricsRecord> records;
    std::optional<std::uint64_t> duration_ms;
    // None covers both an empty list and a list whose records were all filtered out.
    std::optional<Lyrics> chosen;
  } cases[] = {
      {"a tie goes to the later record",
       {record("Song", "Someone", 200, std::nullopt, "first"), record("Song", "Someone", 200, std::nullopt, "second")},
       200000, plain("second")},
      {"a title containing the requested one counts; another artist does not",
       {record("Song", "Other", 200, std::nullopt, "other artist"),
        record("Song Extended", "Someone", 200, std::nullopt, "extended")},
       200000, plain("extended")},
      {"the exact title beats synced lines",
       {record("Song", "Someone", 200, std::nullopt, "exact"), record("Song Extended", "Someone", 200, lrc, "long")},
       200000, plain("exact")},
      {"a record 4 s longer: its plain lyrics, not its synced lines",
       {record("Song", "Someone", 204, lrc, "plain words")}, 200000, plain("plain words")},
      {"a record 4 s longer without plain lyrics: its lines as text",
       {record("Song", "Someone", 204, "[00:01.00]a\n[00:02.00]b", std::nullopt)}, 200000, plain("a\nb")},
      {"3 s away is close enough for synced lines", {record("Song", "Someone", 203, lrc, "plain")}, 200000,
       synced({{1000, "line"}})},
      {"the closer duration wins among equals",
       {record("Song", "Someone", 202, lrc, std::nullopt), record("Song", "Someone", 201, "[00:09.00]closer", std::nullopt),
        record("Song", "Someone", 203, lrc, std::nullopt)},
       200000, synced({{9000, "closer"}})},
      {"synced lines without valid tags and no plain text are no lyrics",
       {record("Song", "Someone", 200, "just words", std::nullopt)}, 200000, std::nullopt},
      {"instrumental", {record("Song", "Someone", std::nullopt, std::nullopt, std::nullopt, true)}, std::nullopt,
       InstrumentalLyrics{}},
      {"nothing", {}, 200000, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_lyrics_candidate(c.records, "Someone", "Song", c.duration_ms), c.chosen) << c.why;
  }
}

TEST(LyricsRecord, TitlesMatchAfterCleaningEitherWay) {
  // The two empty cases are not symmetric: an empty request accepts anything, while a missing
  // candidate is refused once a title is requested.
  EXPECT_TRUE(titles_match("", std::nullopt, clean_track_title));
  EXPECT_FALSE(titles_match("Song", std::nullopt, clean_track_title));
  // Both sides become "don't stop" after cleaning, lowering and replacing the curly apostrophe.
  EXPECT_TRUE(titles_match("Don't Stop", "DON\u2019T STOP (Remastered)", clean_track_title));
  EXPECT_TRUE(titles_match("Someone", "SomeoneVEVO", clean_artist_name));
  // Here the request is the longer text and contains the candidate; the search table covers the
  // other direction.
  EXPECT_TRUE(titles_match("Song Extended", "song", clean_track_title));
  EXPECT_FALSE(titles_match("Song", "Other", clean_track_title));
}

} // namespace
} // namespace pivra

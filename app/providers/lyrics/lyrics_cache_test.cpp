/*
 * Checks the lyrics cache from its key, through loading and expiry, to eviction and saving. Each
 * test that touches the disk works in its own temporary folder and passes the clock in as a
 * number, so ages are exact and nothing waits. Files are either written by hand, to pin down the
 * accepted JSON, or produced by a store and read back with the loader, which ties the two formats
 * together.
 */
#include "app/providers/lyrics/lyrics_cache.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/settings/temp_folder_for_test.h"
#include "core/testing/refused_writes.h"

namespace pivra {
namespace {

// The fixed present for these tests. An entry fetched at 1799395200000 is 1800000000000 -
// 1799395200000 = 604800000 ms old, exactly seven days.
constexpr std::uint64_t kCachedAt = 1'800'000'000'000;

TEST(LyricsCache, KeysAreCleanedAndNormalised) {
  EXPECT_EQ(lyrics_cache_key("SomeoneVEVO", "Don\u2019t Stop (Remastered)"), "someone|don't stop");
}

TEST(LyricsCache, LoadingKeepsFoundLyricsAndFreshNotFounds) {
  TempFolder folder;
  const std::string file =
      R"({"a|old":{"found":"NotFound","fetched_ms":1799395200000},)"      // 604800000 ms old: dropped
      R"("a|fresh":{"found":"NotFound","fetched_ms":1799395200001},)"     // 604799999 ms old: kept
      R"("a|future":{"found":"NotFound","fetched_ms":1900000000000},)"
      R"("a|synced":{"found":{"Synced":[{"at_ms":5,"text":"x"}]},"fetched_ms":1},)"
      R"("a|plain":{"found":{"Plain":"p"},"fetched_ms":2,"extra":true},)"
      R"("a|none":{"found":"Instrumental","fetched_ms":3}})";
  write_test_file(folder / "lyrics.json", file);
  LyricsEntries entries = load_lyrics_cache(folder / "lyrics.json", kCachedAt);
  // Six entries are in the file and one is dropped. "a|future" is dated after the clock, so an
  // unsigned now - fetched_ms would wrap to a huge age and lose it.
  EXPECT_EQ(entries.size(), 5u);
  EXPECT_FALSE(entries.count("a|old"));
  EXPECT_EQ(entries.at("a|synced").found, Lyrics(SyncedLyrics{{{5, "x"}}}));

  LyricsCache cache(folder / "lyrics.json", entries);
  EXPECT_EQ(cache.find("a|fresh", kCachedAt), Lyrics(LyricsNotFound{}));
  // One millisecond later the entry reaches 604800000 ms, so expiry has to be checked on lookup as
  // well as on load.
  EXPECT_EQ(cache.find("a|fresh", kCachedAt + 1), std::nullopt);
  // Found lyrics have no such age limit: this entry was fetched at 1 and still answers a year on.
  EXPECT_EQ(cache.find("a|synced", kCachedAt + 365ull * 86400000), Lyrics(SyncedLyrics{{{5, "x"}}}));
}

TEST(LyricsCache, ADamagedHugeOrMisShapedFileGivesAnEmptyCache) {
  TempFolder folder;
  // A valid entry placed before the broken one in the object cases. A loader that kept what it had
  // read so far would return one entry instead of none.
  const std::string good = R"("ok":{"found":"NotFound","fetched_ms":1799395200001})";
  const std::string files[] = {
      "",
      "not json",
      "[]",
      "{" + good + R"(,"k":{"found":"Other","fetched_ms":1}})",
      "{" + good + R"(,"k":{"found":{"Synced":[{"at_ms":1}]},"fetched_ms":1}})",
      "{" + good + R"(,"k":{"found":"NotFound"}})",
      "{" + good + R"(,"k":{"found":{"Plain":"a","Synced":[]},"fetched_ms":1}})",
      "{" + good + R"(,"k":[]})",
  };
  for (const std::string& text : files) {
    write_test_file(folder / "lyrics.json", text);
    EXPECT_TRUE(load_lyrics_cache(folder / "lyrics.json", kCachedAt).empty()) << text;
  }
  // The control: the valid entry loads by itself, so the empty results above come from its broken
  // neighbours.
  write_test_file(folder / "lyrics.json", "{" + good + "}");
  EXPECT_EQ(load_lyrics_cache(folder / "lyrics.json", kCachedAt).size(), 1u);
  {
    std::FILE* huge = std::fopen((folder / "lyrics.json").c_str(), "wb");
    ASSERT_TRUE(huge);
    // Extends the empty file to one byte over the limit without writing the data out.
    ASSERT_EQ(::ftruncate(::fileno(huge), kLyricsCacheFileLimit + 1), 0);
    std::fclose(huge);
  }
  EXPECT_TRUE(load_lyrics_cache(folder / "lyrics.json", kCachedAt).empty());
  EXPECT_TRUE(load_lyrics_cache(folder / "missing.json", kCachedAt).empty());
  std::filesystem::create_directories(folder / "folder.json");
  EXPECT_TRUE(load_lyrics_cache(folder / "folder.json", kCachedAt).empty());
}

TEST(LyricsCache, TheThreeHundredAndFirstEntryEvictsTheOldestAndTheFileFollows) {
  TempFolder folder;
  LyricsEntries full;
  // 7 and 300 share no factor, so i * 7 % 300 gives each of 0..299 once. Times are therefore
  // unique and out of step with insertion, and k0 alone has 1000.
  for (std::uint64_t i = 0; i < 300; ++i) full["k" + std::to_string(i)] = {LyricsNotFound{}, 1000 + (i * 7) % 300};
  LyricsCache cache(folder / "data" / "lyrics.json", full);
  cache.store("new", {PlainLyrics{"words"}, 5000});
  LyricsEntries entries = cache.entries();
  EXPECT_EQ(entries.size(), 300u);
  EXPECT_FALSE(entries.count("k0"));  // fetched at 1000, the oldest
  // The data folder is not created here, so this also needs the save to make it. At clock 5000 the
  // not-founds are at most 3999 ms old and survive the load.
  EXPECT_EQ(load_lyrics_cache(folder / "data" / "lyrics.json", 5000), entries);
  EXPECT_EQ(write_lyrics_cache({{"a|b", {PlainLyrics{"x"}, 7}}}), R"({"a|b":{"found":{"Plain":"x"},"fetched_ms":7}})");
  EXPECT_TRUE(temporary_files_in(folder / "data").empty());
}

TEST(LyricsCache, AFailedSaveIsLoggedAndTheEntryKept) {
  TempFolder folder;
  // A regular file stands where the parent folder should be, so the save cannot create its path.
  write_test_file(folder / "blocker", "a file where the data folder goes");
  LyricsCache cache(folder / "blocker" / "lyrics.json", {});
  testing::internal::CaptureStderr();
  cache.store("a|b", {InstrumentalLyrics{}, 1});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("[pivra] could not save the lyrics cache: ", 0), 0u) << err;
  // One newline means one log line for one failed save.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_EQ(cache.find("a|b", 1), Lyrics(InstrumentalLyrics{}));
}

} // namespace
} // namespace pivra

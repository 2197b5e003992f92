/*
 * Runs get_lyrics through a command table against a fake app, with a prepared cache file and a
 * fake HTTP client. One sequence covers lyrics switched off, a cached answer, a fetched answer and
 * a refused argument, so each step depends on the state left by those before it.
 */
#include "app/providers/lyrics/lyrics_commands.h"

#include <gtest/gtest.h>

#include "app/http/fake_http.h"
#include "app/providers/lyrics/lookup_lyrics.h"
#include "app/settings/temp_folder_for_test.h"
#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

TEST(GetLyrics, NotFoundAtOnceWhileLyricsAreOffElseTheLookup) {
  TempFolder folder;
  test::FakeApp fake;
  std::shared_ptr<ShellRecords> records = std::make_shared<ShellRecords>(load_shell_records(folder.path()));
  fake.app->states().manage(records);
  // The key is in normalised form, which is how a request for "Someone" and "Song" finds it.
  write_test_file(folder / "lyrics.json", R"({"someone|song":{"found":{"Plain":"cached"},"fetched_ms":1}})");
  ASSERT_TRUE(load_lyrics_cache_step(fake.app, *records).ok());
  FakeHttp http;
  http.answer("https://lrclib.net/api/get?artist_name=Someone&track_name=New", {200, R"({"plainLyrics":"new"})"});
  // The set-up step registers the service, so its client can be replaced only after that step and
  // before the first lookup.
  fake.app->states().get<LyricsService>()->make_client = http.maker();
  CommandTable table;
  register_lyrics_commands(table);

  // Null for an optional argument counts as leaving it out.
  const nlohmann::ordered_json cached = {{"artist", "Someone"}, {"title", "Song"}, {"album", nullptr},
                                         {"durationMs", nullptr}};
  CommandResult reply = test::call_async(fake, table, "get_lyrics", cached);
  ASSERT_TRUE(reply.ok()) << reply.error().sentence;
  EXPECT_EQ(reply->json, R"("NotFound")");  // lyrics are off by default

  Settings on = snapshot_settings(records->settings);
  on.features.lyrics = true;
  ASSERT_TRUE(write_settings(records->settings, on).ok());
  reply = test::call_async(fake, table, "get_lyrics", cached);
  ASSERT_TRUE(reply.ok()) << reply.error().sentence;
  EXPECT_EQ(reply->json, R"({"Plain":"cached"})");
  reply = test::call_async(fake, table, "get_lyrics", {{"artist", "Someone"}, {"title", "New"}});
  ASSERT_TRUE(reply.ok()) << reply.error().sentence;
  EXPECT_EQ(reply->json, R"({"Plain":"new"})");
  // One request in total, for "New": neither the switched-off call nor the cached one reached the
  // network.
  EXPECT_EQ(http.requests().size(), 1u);

  // -1 cannot be an unsigned length, so the call is refused with a sentence naming the argument.
  reply = test::call_async(fake, table, "get_lyrics", {{"artist", "Someone"}, {"title", "New"}, {"durationMs", -1}});
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().sentence.rfind("invalid argument \"durationMs\" for command \"get_lyrics\"", 0), 0u)
      << reply.error().sentence;
}

} // namespace
} // namespace pivra

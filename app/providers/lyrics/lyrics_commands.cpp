/*
 * Answers get_lyrics from the registered cache and service, and registers both at set-up. The
 * set-up step has to run before the first call, because the handler fetches them from the app's
 * states. Arguments are checked before the settings, so a malformed call is refused even while
 * lyrics are off.
 */
#include "app/providers/lyrics/lyrics_commands.h"

#include "app/providers/lyrics/lookup_lyrics.h"
#include "core/base/clock.h"

namespace pivra {
namespace {

CommandResult get_lyrics(CommandCall& call) {
  auto state = call.state<ShellRecords>();
  auto cache = call.state<LyricsCache>();
  auto service = call.state<LyricsService>();
  LyricsRequest request;
  request.artist = call.text("artist");
  request.title = call.text("title");
  request.album = call.optional_text("album");
  request.duration_ms = call.optional_u64("durationMs");
  // The reads above record a bad argument instead of returning early, so the request must not be
  // used before this check.
  if (call.failed()) return call.refusal();
  if (!snapshot_settings(state->settings).features.lyrics) return reply_json_text(write_lyrics(LyricsNotFound{}));
  Result<Lyrics, std::string> found = lookup_lyrics(*cache, *service, request);
  if (!found) return command_failed(found.error());
  return reply_json_text(write_lyrics(*found));
}

} // namespace

void register_lyrics_commands(CommandTable& table) { table.add("get_lyrics", CommandKind::async, get_lyrics); }

Status load_lyrics_cache_step(const AppHandle& app, const ShellRecords& records) {
  // One path serves both the load and the cache's later saves.
  const std::filesystem::path path = records.data_dir / "lyrics.json";
  app->states().manage(std::make_shared<LyricsCache>(path, load_lyrics_cache(path, now_ms())));
  app->states().manage(std::make_shared<LyricsService>(lyrics_service_from_env()));
  return {};
}

} // namespace pivra

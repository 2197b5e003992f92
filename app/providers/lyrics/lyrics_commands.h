#pragma once
// get_lyrics for the island page, and the set-up step that loads the cache
// it answers from.

#include <string_view>

#include "app/shell/app.h"
#include "app/shell/command_table.h"
#include "app/shell/shell_records.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kLyricsSetupStep = "lyrics cache";

// get_lyrics {artist, title, album?, durationMs?}: "NotFound" at once while
// lyrics are off; otherwise the lookup's answer or its sentence.
void register_lyrics_commands(CommandTable& table);

// Loads lyrics.json from the data folder and registers the cache and the
// service for get_lyrics. Never fails.
Status load_lyrics_cache_step(const AppHandle& app, const ShellRecords& records);

} // namespace pivra

// The MPRIS side of the media provider without a bus: what a player's
// properties read as, which player is current, and covers named by address.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/providers/media/media_card.h"
#include "app/providers/media/mpris_metadata.h"
#include "app/providers/media/mpris_players.h"
#include "app/providers/media/mpris_sessions.h"
#include "app/settings/temp_folder_for_test.h"

namespace pivra {
namespace {

// The text is read by g_variant_new_parsed, which aborts the program on a syntax error and takes %
// as a placeholder for a further argument, so the cases have to be well formed and free of %.
DbusValue parsed(const char* text) { return DbusValue(g_variant_new_parsed(text)); }

// MPRIS counts in microseconds and the session info in milliseconds: a position of 1500000 reads
// as 1500 and a length of 30000000 as 30000. The largest uint64 length is first capped to the
// largest int64 and then divided by 1000, which gives 9223372036854775.
TEST(MprisMetadata, WhateverAPlayerSendsReadsAsTextsAndSaneTimes) {
  const struct {
    const char* properties;
    // The last two values are the position and then the duration. A position of 99000000 in a
    // track of 60000000 reads as 60000, and one of -5000000 as 0.
    MediaSessionInfo info;
    std::optional<std::string> art_url;
  } cases[] = {
      {"{'PlaybackStatus': <'Playing'>, 'Position': <int64 1500000>, 'Metadata': <{'xesam:title': <'Song'>, "
       "'xesam:artist': <['A', 'B']>, 'xesam:album': <'Album'>, 'mpris:length': <int64 30000000>, "
       "'mpris:artUrl': <'file:///tmp/cover.png'>}>}",
       {"Song", "A, B", "Album", "mpv", true, 1500, 30000}, "file:///tmp/cover.png"},
      // Wrong types are absent; a lone artist text is taken as it is.
      {"{'PlaybackStatus': <'Paused'>, 'Position': <'soon'>, 'Metadata': <{'xesam:title': <42>, "
       "'xesam:artist': <'Solo'>, 'xesam:album': <['x']>, 'mpris:length': <'long'>, 'mpris:artUrl': <7>}>}",
       {"", "Solo", "", "mpv", false, std::nullopt, std::nullopt}, std::nullopt},
      // Lengths under 1 ms are unknown, and so is the position then.
      {"{'PlaybackStatus': <'Playing'>, 'Position': <int64 500>, 'Metadata': <{'xesam:title': <'T'>, "
       "'mpris:length': <int64 999>}>}",
       {"T", "", "", "mpv", true, std::nullopt, std::nullopt}, std::nullopt},
      // Other integer types and whole doubles count; positions stay within the track.
      {"{'PlaybackStatus': <'Stopped'>, 'Position': <int64 -5000000>, 'Metadata': <{'xesam:title': <'T'>, "
       "'mpris:length': <uint64 18446744073709551615>}>}",
       {"T", "", "", "mpv", false, 0, 9223372036854775}, std::nullopt},
      {"{'Position': <int64 99000000>, 'Metadata': <{'xesam:title': <'T'>, 'mpris:length': <60000000.0>}>}",
       {"T", "", "", "mpv", false, 60000, 60000}, std::nullopt},
      {"{'PlaybackStatus': <'Playing'>}", {"", "", "", "mpv", true, std::nullopt, std::nullopt}, std::nullopt},
      {"{'Metadata': <'not a map'>}", {"", "", "", "mpv", false, std::nullopt, std::nullopt}, std::nullopt},
  };
  for (const auto& c : cases) {
    // "mpv" is handed in as the app, so it comes back unchanged even where the properties hold
    // nothing usable.
    MprisRead read = read_mpris_player(parsed(c.properties), "mpv");
    EXPECT_EQ(read.info, c.info) << c.properties;
    EXPECT_EQ(read.art_url, c.art_url) << c.properties;
  }
}

// Start order beats appearance order, and the order of the calls below is what is tested; moving
// one changes the later expectations.
TEST(MprisPlayers, TheCurrentPlayerLastStartedPlayingElseAppearedLast) {
  MprisPlayers players;
  EXPECT_EQ(players.current(), std::nullopt);
  players.appeared("org.mpris.MediaPlayer2.a", ":1.1");
  players.appeared("org.mpris.MediaPlayer2.b", ":1.2");
  EXPECT_EQ(players.current(), "org.mpris.MediaPlayer2.b");
  // A player can be named by its connection (":1.1", as here) or by its bus name, as for c further
  // down; both have to reach the same entry.
  players.started_playing(":1.1");
  players.appeared("org.mpris.MediaPlayer2.c", ":1.3");
  // c appeared after a started, but it has not started playing itself, so it does not take over.
  EXPECT_EQ(players.current(), "org.mpris.MediaPlayer2.a");
  players.started_playing("org.mpris.MediaPlayer2.c");
  EXPECT_EQ(players.current(), "org.mpris.MediaPlayer2.c");
  players.vanished("org.mpris.MediaPlayer2.c");
  // With c gone, the earlier start of a counts again, although b appeared after a.
  EXPECT_EQ(players.current(), "org.mpris.MediaPlayer2.a");
  // A name taken over by another program is a new player.
  players.appeared("org.mpris.MediaPlayer2.a", ":1.9");
  // As a new player a has not started playing, yet it is current because it now appeared after b.
  EXPECT_EQ(players.current(), "org.mpris.MediaPlayer2.a");
  // This connection no longer owns a name in the list, so the call must be harmless; once a
  // vanishes, b is left.
  players.started_playing(":1.1");
  players.vanished("org.mpris.MediaPlayer2.a");
  EXPECT_EQ(players.current(), "org.mpris.MediaPlayer2.b");
}

// A desktop entry wins unless it is blank, as in the vlc case. Otherwise the id is the bus name
// without its common prefix and without an ".instance" part, but a name that is nothing else, like
// instance7, is kept whole.
TEST(MprisPlayers, AppIdsFromDesktopEntriesElseBusNames) {
  const struct {
    std::string_view bus_name;
    std::optional<std::string> desktop_entry;
    std::string_view id;
    std::string_view shown;
  } cases[] = {
      {"org.mpris.MediaPlayer2.mpv", "mpv", "mpv", "mpv"},
      {"org.mpris.MediaPlayer2.chromium.instance4242", std::nullopt, "chromium", "chromium"},
      {"org.mpris.MediaPlayer2.firefox.instance_1_84", "firefox-esr", "firefox-esr", "Firefox"},
      {"org.mpris.MediaPlayer2.Lollypop", "org.gnome.Lollypop", "org.gnome.Lollypop", "Lollypop"},
      {"org.mpris.MediaPlayer2.vlc", " ", "vlc", "VLC"},
      {"org.mpris.MediaPlayer2.instance7", std::nullopt, "instance7", "instance7"},
  };
  for (const auto& c : cases) {
    std::string id = mpris_app_id(c.bus_name, c.desktop_entry);
    EXPECT_EQ(id, c.id) << c.bus_name;
    EXPECT_EQ(media_app_name(id), c.shown) << c.bus_name;
  }
}

TEST(CoverFile, OnlySmallRegularFilesNamedByFileAddresses) {
  TempFolder folder;
  const std::string png = "\x89PNG\r\n\x1a\n";
  write_test_file(folder / "my cover.png", png);
  // The largest size still accepted: the signature plus filler comes to exactly kMaxCoverBytes.
  // The next file is one byte longer and must be refused.
  write_test_file(folder / "largest.png", png + std::string(kMaxCoverBytes - png.size(), 'x'));
  write_test_file(folder / "too large.png", png + std::string(kMaxCoverBytes - png.size() + 1, 'x'));
  // Nothing writes to this FIFO, so a blocking open for reading would hang the test here instead
  // of failing it.
  ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);
  std::filesystem::create_directories(folder / "folder.png");
  {
    std::FILE* huge = std::fopen((folder / "huge.png").c_str(), "wb");
    ASSERT_TRUE(huge);
    // 2 GiB is 2147483648 bytes, one more than a signed 32-bit integer can hold, so the size check
    // must not narrow the file's size.
    ASSERT_EQ(::ftruncate(::fileno(huge), 2LL * 1024 * 1024 * 1024), 0);  // sparse: takes no room
    std::fclose(huge);
  }
  const std::string base = "file://" + folder.path().string() + "/";
  EXPECT_EQ(read_cover_file(base + "my%20cover.png"), png);
  EXPECT_EQ(read_cover_file(base + "largest.png")->size(), kMaxCoverBytes);
  for (const std::string& refused :
       {base + "too%20large.png", base + "fifo.png", base + "folder.png", base + "huge.png", base + "missing.png",
        std::string("file:///dev/zero"), std::string("https://example.invalid/cover.png"), std::string("file://"),
        folder.path().string() + "/my cover.png"}) {
    EXPECT_EQ(read_cover_file(refused), std::nullopt) << refused;
  }
}

} // namespace
} // namespace pivra

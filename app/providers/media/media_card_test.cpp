/*
 * Checks the rules that build the media card, first the small helpers and then the card itself.
 * Position, cover and name are tested with tables of inputs and expected results. The card tests
 * start from one playing track and vary it, and the last one also hands each card to a real
 * activity store, so the limits used for cutting are held against the store's own checks.
 */
#include "app/providers/media/media_card.h"

#include <gtest/gtest.h>

#include "app/store/activity_store.h"

namespace pivra {
namespace {

TEST(MediaCard, PositionIsKeptWithinAKnownDuration) {
  const struct {
    bool known;
    std::int64_t position;
    std::int64_t duration;
    // None where the duration is unknown, even though a position was given; otherwise 12000 of
    // 10000 stops at 10000 and -3 becomes 0.
    std::optional<std::int64_t> shown;
  } cases[] = {
      {false, 5000, 0, std::nullopt},
      {true, 5000, 10000, 5000},
      {true, 12000, 10000, 10000},
      {true, -3, 10000, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(clamp_media_position(c.known, c.position, c.duration), c.shown) << c.position;
}

TEST(MediaCard, ArtworkIsSniffedFromItsFirstBytes) {
  std::string png = "\x89PNG\r\n\x1a\n";
  const struct {
    // The RIFF rows pass a length of 15, since a plain literal would end at the first zero byte: 4
    // for the tag, 4 for the size, 7 for the rest.
    std::string bytes;
    std::optional<std::string> url;
  } cases[] = {
      {"\xFF\xD8\xFF", "data:image/jpeg;base64,/9j/"},  // three bytes are enough for a JPEG
      {"\xFF", std::nullopt},
      {"\x89PN", std::nullopt},
      {"GIF89a", "data:image/gif;base64,R0lGODlh"},
      {std::string("RIFF\0\0\0\0WEBPVP8", 15), "data:image/webp;base64,UklGRgAAAABXRUJQVlA4"},
      {std::string("RIFF\0\0\0\0WAVEfmt", 15), std::nullopt},
      {"<svg/>", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(artwork_data_url(c.bytes), c.url) << c.bytes;

  // Padding fills the cover to exactly the limit, which is still accepted; the extra byte further
  // down is refused. Only the leading signature makes it a PNG.
  std::string largest = png + std::string(kMaxCoverBytes - png.size(), 'x');
  std::optional<std::string> url = artwork_data_url(largest);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->rfind("data:image/png;base64,iVBORw0K", 0), 0u);
  EXPECT_EQ(artwork_data_url(largest + "x"), std::nullopt);
}

TEST(MediaCard, AppNames) {
  const struct {
    std::string_view id;
    // Known names win over the shape of the id, as in "com.SPOTIFY.Client". The other rows go
    // through the fallback, where "ends.in.dot." leaves nothing after its last dot and so becomes
    // "Media".
    std::string_view name;
  } cases[] = {
      {"mpv", "mpv"},
      {"chromium", "chromium"},  // no table key occurs in it
      {"firefox-esr", "Firefox"},
      {"org.gnome.Lollypop", "Lollypop"},
      {"vlc", "VLC"},
      {"com.SPOTIFY.Client", "Spotify"},
      {"MSEdge", "Edge"},
      {"Vendor.WebBrowserEdge_abc!App", "WebBrowserEdge"},
      {"Vendor.Player_abc123!App", "Player"},
      {"C:\\Tools\\mpv.exe", "mpv"},
      {"/usr/bin/Player.EXE", "Player"},
      {"ends.in.dot.", "Media"},
      {"", "Media"},
  };
  for (const auto& c : cases) EXPECT_EQ(media_app_name(c.id), c.name) << c.id;
}

// The shared starting point: all fields set and playing, so a test changes just what it is about.
MediaSessionInfo playing_track() {
  MediaSessionInfo info;
  info.title = "Song";
  info.artist = "Someone, Other";
  info.album = "Album";
  info.app = "mpv";
  info.playing = true;
  info.position_ms = 1000;
  info.duration_ms = 180000;
  return info;
}

TEST(MediaCard, TheCardFromARead) {
  ActivityInput card = media_card(playing_track(), std::string("data:image/png;base64,AA=="));
  EXPECT_EQ(card.id, "pivra.media");
  EXPECT_EQ(card.source, "pivra.media");
  EXPECT_EQ(card.title, "Song");
  EXPECT_EQ(card.subtitle, "Someone, Other");
  EXPECT_EQ(card.icon, "builtin:music");
  EXPECT_EQ(card.template_, ActivityTemplate::media);
  // State and ttl are left unset by the builder.
  EXPECT_EQ(card.state, std::nullopt);
  EXPECT_EQ(card.priority, ActivityPriority::low);
  EXPECT_EQ(card.ttl, std::nullopt);
  // The track is playing, so the toggle offers "Pause".
  EXPECT_EQ(card.actions, (std::vector<Action>{make_action("previous", "Previous", false),
                                               make_action("play_pause", "Pause", false),
                                               make_action("next", "Next", false)}));
  // Aggregate order: artist, album, cover, playing, position, duration, app.
  Media media{"Someone, Other", "Album", "data:image/png;base64,AA==", true, 1000, 180000, "mpv"};
  EXPECT_EQ(card.media, media);
}

TEST(MediaCard, TextsAreCutToWhatTheStoreTakes) {
  // Longer than both limits, 120 for the title and 240 for the other texts.
  const std::string long_text(300, 'a');
  const struct {
    std::string title;
    std::string artist;
    std::string app;
    std::string shown_title;
    std::optional<std::string> subtitle;
  } cases[] = {
      {"", "Someone", "mpv", "Unknown track", "Someone"},
      {"   ", "", "mpv", "Unknown track", "mpv"},  // no artist: the app
      {"Song", "", "", "Song", std::nullopt},
      {std::string(121, ' ') + "x", "a", "mpv", "Unknown track", "a"},
      {"\u00e9" + long_text, long_text, long_text, "\u00e9" + long_text.substr(0, 119), long_text.substr(0, 240)},
  };
  for (const auto& c : cases) {
    MediaSessionInfo info = playing_track();
    info.title = c.title;
    info.artist = c.artist;
    info.album = long_text;
    info.app = c.app;
    info.playing = false;
    // Unset times must stay unset on the card and not turn into 0.
    info.position_ms.reset();
    info.duration_ms.reset();
    ActivityInput card = media_card(info, std::nullopt);
    EXPECT_EQ(card.title, c.shown_title) << c.title;
    EXPECT_EQ(card.subtitle, c.subtitle) << c.title;
    // Paused, so the same button now reads "Play".
    EXPECT_EQ(card.actions->at(1).label, "Play");
    EXPECT_EQ(card.media->album, long_text.substr(0, 240));
    EXPECT_EQ(card.media->app, c.app.empty() ? std::nullopt : std::optional(c.app.substr(0, 240)));
    EXPECT_EQ(card.media->position_ms, std::nullopt);
    EXPECT_EQ(card.media->duration_ms, std::nullopt);
    ActivityStore store;
    // The store must accept the card even when the title, artist, album and app were all too long.
    EXPECT_TRUE(store.upsert(card, false).ok()) << c.title;
  }
}

} // namespace
} // namespace pivra

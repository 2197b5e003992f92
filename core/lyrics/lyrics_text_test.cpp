/*
 * Runs the two cleaners over tables of names, then checks the noise test, the featuring cut and
 * the key directly. Inputs that must stay unchanged are mixed with those that must shrink, because
 * cutting too much is as wrong as cutting too little. Broken UTF-8 and empty text are included for
 * titles.
 */
#include "core/lyrics/lyrics_text.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

struct Case {
  std::string_view given;
  std::string_view expected;
};

TEST(LyricsText, CleanTrackTitle) {
  const Case cases[] = {
      {"Song (Remastered 2011)", "Song"},
      {"Song (feat. Someone)", "Song"},
      {"Song (Live) [Official Video]", "Song"},
      {"Song (2011)", "Song"},
      {"Song ()", "Song"},
      {"Song (Part 2)", "Song (Part 2)"},
      {"Song (with Friend)", "Song"},
      {"Song - Radio Edit", "Song"},
      {"Artist - Song", "Artist - Song"},
      {"Song feat. Other", "Song"},
      {"Song FT. Other", "Song"},
      {"  (Official   Video) ", "(Official Video)"},  // nothing but noise: given back
      {"Song (Live", "Song (Live"},                   // unclosed
      {"Artist - Song (Live)", "Artist - Song"},
      {"Song \u2013 Live Version", "Song"},
      {"Song (Live) -:,", "Song"},                    // trailing marks go
      {"Weird \xff title (Live)", "Weird \xEF\xBF\xBD title"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_track_title(c.given), c.expected) << c.given;
}

// "Someone VEVO - Topic" needs both suffixes removed in turn, and the blank left before "VEVO"
// must go as well.
TEST(LyricsText, CleanArtistName) {
  const Case cases[] = {
      {"Someone - Topic", "Someone"},
      {"SomeoneVEVO", "Someone"},
      {"VEVO", "VEVO"},
      {"Someone feat. Other", "Someone"},
      {"Someone VEVO - Topic", "Someone"},
      {"Someone vevo", "Someone"},
      {"  A   B  ", "A B"},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_artist_name(c.given), c.expected) << c.given;
}

TEST(LyricsText, NoisePhrasesAndKeys) {
  EXPECT_TRUE(is_noise_phrase("Official Music Video"));
  EXPECT_TRUE(is_noise_phrase(" - ! "));
  EXPECT_TRUE(is_noise_phrase("From the film"));
  EXPECT_FALSE(is_noise_phrase("2011 Mix"));
  // Leading words are compared whole, so a word that merely begins with "with" is not noise.
  EXPECT_FALSE(is_noise_phrase("Withering"));
  EXPECT_TRUE(is_noise_phrase("LIVE"));  // lower-cased before it is compared

  // The separator at position 0 is ignored, and the cut falls at the later " ft ".
  EXPECT_EQ(cut_featuring(" feat. X and Song ft Y"), " feat. X and Song");
  EXPECT_EQ(lyrics_key("Don\u2019t  Stop"), "don't stop");
  // Lower-casing must reach beyond ASCII, and both the grave accent and the left quote become
  // plain apostrophes.
  EXPECT_EQ(lyrics_key("\u00C9T\u00C9 `99\u2018"), "\u00e9t\u00e9 '99'");
}

} // namespace
} // namespace pivra

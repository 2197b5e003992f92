#pragma once
// What a media player reports, made ready for a lyrics lookup: titles lose
// their bracketed and dashed noise ("Song (Remastered 2011) - Radio Edit"),
// artists their channel suffixes ("SomeoneVEVO"), and both give the key a
// result is cached under. Pure functions of their input; they never fail.
//
// White space is the Unicode White_Space property; a word character is one
// that is alphabetic or numeric.

#include <string>
#include <string_view>

namespace pivra {

// The words joined by single spaces; no space at either end.
std::string collapse_spaces(std::string_view text);

// Whether a part of a title carries no title words: nothing but a year,
// "(Live)", "[Official Video]", "(with Friend)", "()".
bool is_noise_phrase(std::string_view text);

// The text before its first featuring separator (" feat. ", " ft ", ...),
// compared without regard to ASCII case; one at the very start is no cut.
std::string_view cut_featuring(std::string_view text);

// Never empty unless the input has no words: a title that is noise through
// and through comes back as given, its spaces collapsed.
std::string clean_track_title(std::string_view title);
std::string clean_artist_name(std::string_view artist);

// Lower case, typographic apostrophes and the grave accent made ASCII
// apostrophes, spaces collapsed.
std::string lyrics_key(std::string_view cleaned);

} // namespace pivra

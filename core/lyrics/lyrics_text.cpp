/*
 * Cleans titles and artist names in steps that each hand a shorter text to the next: spaces first,
 * then noise, then featured artists, then leftover marks. One word test decides what counts as
 * noise, both inside brackets and after a dash. If cleaning leaves nothing, the input with
 * collapsed spaces is returned instead. Text is made valid UTF-8 before it is decoded, so broken
 * bytes do not stop the work.
 */
#include "core/lyrics/lyrics_text.h"

#include <array>
#include <optional>
#include <vector>

#include "core/text/unicode.h"

namespace pivra {
namespace {

// Compared with whole lower-cased words, so new entries must be lower case and hold letters or
// digits only.
constexpr std::array<std::string_view, 29> kNoiseWords = {
    "feat",     "ft",        "featuring", "remaster", "remastered", "remastering", "official", "video",
    "audio",    "lyric",     "lyrics",    "visualizer", "visualiser", "edit",      "version",  "explicit",
    "clean",    "mono",      "stereo",    "hd",       "hq",         "4k",          "live",     "mv",
    "bonus",    "deluxe",    "anniversary", "soundtrack", "ost"};
// These count only as the first word of a phrase, since they are ordinary words elsewhere in a
// title.
constexpr std::array<std::string_view, 3> kLeadingWords = {"with", "from", "prod"};
// The blanks belong to the separator, so a hyphen inside a word is no place to cut.
constexpr std::array<std::string_view, 3> kDashSeparators = {" - ", " \u2013 ", " \u2014 "};
constexpr std::array<std::string_view, 5> kFeaturingSeparators = {" feat. ", " feat ", " ft. ", " ft ",
                                                                   " featuring "};
constexpr std::array<std::string_view, 5> kTrailingMarks = {"-", "\u2013", "\u2014", ":", ","};
// The order matters: "Someone VEVO - Topic" must lose " - topic" before "vevo" stands at its end.
constexpr std::array<std::string_view, 2> kArtistSuffixes = {" - topic", "vevo"};

std::u32string decode(std::string_view text) { return decode_utf8(sanitize_utf8(text)).value_or(U""); }

template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& words) {
  for (std::string_view w : words) {
    if (w == word) return true;
  }
  return false;
}

bool is_year(std::string_view word) {
  if (word.size() != 4) return false;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

char closer_of(char opener) { return opener == '(' ? ')' : opener == '[' ? ']' : '}'; }

// Brackets whose inside is noise become one space; others stay. Only the
// same kind of bracket nests.
std::string drop_noise_brackets(std::string s) {
  std::size_t p = 0;
  for (;;) {
    std::size_t x = s.find_first_of("([{", p);
    if (x == std::string::npos) return s;
    const char opener = s[x];
    const char closer = closer_of(opener);
    // Counts inner brackets of the same kind, so that "(Live (2011))" is matched at its last
    // bracket and not at the first closing one.
    std::size_t depth = 0;
    std::optional<std::size_t> match;
    for (std::size_t i = x + 1; i < s.size(); ++i) {
      if (s[i] == opener) {
        ++depth;
      } else if (s[i] == closer) {
        if (depth == 0) {
          match = i;
          break;
        }
        --depth;
      }
    }
    if (match && is_noise_phrase(std::string_view(s).substr(x + 1, *match - x - 1))) {
      // The space keeps the text on both sides apart; extra blanks are left for a later
      // collapse_spaces.
      s = s.substr(0, x) + ' ' + s.substr(*match + 1);
      p = x;
    } else {
      // Moving on by one character lets inner brackets be tried on their own: "(Part 2 [2011])"
      // stays, but its "[2011]" goes. An unclosed bracket is passed the same way.
      p = x + 1;
    }
  }
}

// Cuts at the first dash separator after which only noise follows.
std::string cut_noise_after_dash(std::string s) {
  std::size_t p = 0;
  for (;;) {
    std::size_t best = std::string::npos;
    std::size_t best_size = 0;
    for (std::string_view dash : kDashSeparators) {
      std::size_t at = s.find(dash, p);
      if (at != std::string::npos && (at < best || (at == best && dash.size() < best_size))) {
        best = at;
        best_size = dash.size();
      }
    }
    if (best == std::string::npos) return s;
    // A separator at the very start is passed over, as a cut there would leave nothing. A rest
    // without words counts as noise, so the dash left by "Song - (Live)" is cut too.
    if (best > 0 && is_noise_phrase(std::string_view(s).substr(best + best_size))) {
      s.resize(best);
      return s;
    }
    p = best + best_size;
  }
}

std::string_view drop_trailing_marks(std::string_view s) {
  // Repeats until a full pass removes nothing, because marks can come in any order. "Song -:,"
  // loses the comma, the colon and the dash in three passes, leaving "Song " for the caller to
  // trim.
  for (bool removed = true; removed;) {
    removed = false;
    for (std::string_view mark : kTrailingMarks) {
      if (ends_with(s, mark)) {
        s.remove_suffix(mark.size());
        removed = true;
      }
    }
  }
  return s;
}

std::string_view trim_end_white_space(std::string_view s) {
  std::string_view trimmed = trim_white_space(s);
  if (trimmed.empty()) return trimmed;
  return s.substr(0, static_cast<std::size_t>(trimmed.data() - s.data()) + trimmed.size());
}

} // namespace

std::string collapse_spaces(std::string_view text) {
  std::string out;
  bool pending_space = false;
  for (char32_t c : decode(text)) {
    if (is_white_space(c)) {
      // A space is only noted here and written before the next visible character, so blanks at the
      // start and end never reach the output.
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    append_utf8(out, c);
  }
  return out;
}

bool is_noise_phrase(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char32_t c : decode(to_lower(text))) {
    if (is_alphanumeric(c)) {
      append_utf8(word, c);
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has no specified content, so it is cleared before the next word is
      // built.
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  if (words.empty()) return true;
  // A year is noise only when it stands alone: "2011" is, "2011 Mix" is not.
  if (words.size() == 1 && is_year(words[0])) return true;
  if (is_one_of(words[0], kLeadingWords)) return true;
  // One noise word is enough, whatever stands beside it, so "Official Music Video" counts although
  // "music" is not listed.
  for (const std::string& w : words) {
    if (is_one_of(w, kNoiseWords)) return true;
  }
  return false;
}

// The result is a view into the argument, which must outlive it. Positions found in the
// lower-cased copy are used on the original, so lowering must not change the byte length.
std::string_view cut_featuring(std::string_view text) {
  const std::string lower = ascii_lower(text);
  std::size_t cut = std::string::npos;
  for (std::string_view separator : kFeaturingSeparators) {
    std::size_t at = lower.find(separator);
    if (at != std::string::npos && at > 0 && at < cut) cut = at;
  }
  return cut == std::string::npos ? text : text.substr(0, cut);
}

std::string clean_track_title(std::string_view title) {
  // Brackets go before the dash is examined. Otherwise the "Live" in "Artist - Song (Live)" would
  // make everything after the dash noise and leave only "Artist".
  std::string s = cut_noise_after_dash(drop_noise_brackets(collapse_spaces(title)));
  s = collapse_spaces(cut_featuring(s));
  std::string cleaned(trim_end_white_space(drop_trailing_marks(s)));
  if (cleaned.empty()) return collapse_spaces(title);
  return cleaned;
}

std::string clean_artist_name(std::string_view artist) {
  std::string s(cut_featuring(collapse_spaces(artist)));
  for (std::string_view suffix : kArtistSuffixes) {
    // The name must be longer than the suffix, so an artist called just "VEVO" keeps the name.
    if (s.size() > suffix.size() && ends_with(ascii_lower(s), suffix)) s.resize(s.size() - suffix.size());
  }
  s = collapse_spaces(s);
  if (s.empty()) return collapse_spaces(artist);
  return s;
}

std::string lyrics_key(std::string_view cleaned) {
  std::string lowered;
  for (char32_t c : decode(to_lower(cleaned))) {
    append_utf8(lowered, c == U'\u2018' || c == U'\u2019' || c == U'`' ? U'\'' : c);
  }
  return collapse_spaces(lowered);
}

} // namespace pivra

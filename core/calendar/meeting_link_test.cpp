#include "core/calendar/meeting_link.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

std::optional<std::string> provider_of(std::string_view url) {
  auto provider = classify_meeting_url(url);
  if (!provider) return std::nullopt;
  return std::string(provider_display_name(*provider));
}

TEST(ClassifyMeetingUrl, RecognisesServicesByHostAndPath) {
  struct Case {
    std::string_view url;
    std::optional<std::string> provider;
  };
  const Case cases[] = {
      {"https://teams.microsoft.com/l/meetup-join/19%3ameeting_abc%40thread.v2/0", "Teams"},
      {"https://teams.microsoft.com/meet/123456?p=abc", "Teams"},
      {"https://teams.microsoft.com/", std::nullopt},
      {"https://teams.live.com/meet/9312", "Teams"},
      {"https://teams.live.com/l/meetup-join/x", std::nullopt},
      {"https://gov.teams.microsoft.us/l/meetup-join/x", "Teams"},
      {"https://teams.microsoft.us/l/meetup-join/x", "Teams"},
      {"https://gov.teams.microsoft.us/meet/x", std::nullopt},
      {"https://meet.google.com/abc-defg-hij", "Google Meet"},
      {"https://meet.google.com//abc-defg-hij?authuser=0", "Google Meet"},
      {"HTTPS://MEET.GOOGLE.COM/ABC-DEFG-HIJ", "Google Meet"},
      {"https://meet.google.com/abcd-efg-hij", std::nullopt},
      {"https://meet.google.com/abc-de1g-hij", std::nullopt},
      {"https://meet.google.com/abc-defg-hij-klm", std::nullopt},
      {"https://x.meet.google.com/abc-defg-hij", std::nullopt},
      {"https://zoom.us/j/123", "Zoom"},
      {"https://us02web.zoom.us/j/8765?pwd=x", "Zoom"},
      {"https://zoom.us/my/room", "Zoom"},
      {"https://zoom.us/w/1", "Zoom"},
      {"https://zoom.us/s/1", std::nullopt},
      {"https://evilzoom.us/j/1", std::nullopt},
      {"HTTPS://ZOOM.US/J/123", "Zoom"},
      {"https://agency.zoomgov.com/j/1", "Zoom"},
      {"https://zoomgov.com/my/1", std::nullopt},
      {"https://acme.webex.com/meet/jdoe", "Webex"},
      {"https://acme.webex.com/join/jdoe", "Webex"},
      {"https://acme.webex.com/acme/j.php?MTID=m1", "Webex"},
      {"https://acme.webex.com/", std::nullopt},
      {"https://user:secret@acme.webex.com:443/meet/jdoe", "Webex"},
      {"https://acme.webex.com:8443/other", std::nullopt},
      {"https://whereby.com/room", "Whereby"},
      {"https://whereby.com/", std::nullopt},
      {"https://whereby.com", std::nullopt},
      {"https://team.whereby.com/room", std::nullopt},
      {"https://meet.jit.si/room", "Jitsi"},
      {"https://meet.jit.si/", std::nullopt},
      {"https://meet.jit.si", std::nullopt},
      {"https://meet.jit.si?room", "Jitsi"},
      {"https://attacker.example@zoom.us/j/1", "Zoom"},
      {"https://zoom.us@attacker.example/j/1", std::nullopt},
      // Browsers treat a backslash in the authority as the end of the host:
      // these open attacker.example, so they must not be offered as meetings.
      {"https://attacker.example\\@zoom.us/j/1", std::nullopt},
      {"https://attacker.example\\.zoom.us/j/1", std::nullopt},
      {"https://user\\x@meet.google.com/abc-defg-hij", std::nullopt},
      {"https://zoom.us/j/1\\x", "Zoom"},
      {"zoom.us/j/123", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(provider_of(c.url), c.provider) << c.url;
}

TEST(ExtractUrls, CutsLinksAtDelimitersAndTrailingPunctuation) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> links;
  };
  const Case cases[] = {
      {"Join https://zoom.us/j/1. Thanks", {"https://zoom.us/j/1"}},
      {"(https://zoom.us/j/2) and <http://a.example/x>", {"https://zoom.us/j/2", "http://a.example/x"}},
      {"https://zoom.us/j/3,;. more", {"https://zoom.us/j/3"}},
      {"https://zoom.us/j/4, then https://meet.jit.si/r", {"https://zoom.us/j/4", "https://meet.jit.si/r"}},
      {"HTTPS://ZOOM.US/J/5", {"HTTPS://ZOOM.US/J/5"}},
      {"link:\"https://a.example/q'x\"", {"https://a.example/q"}},
      {"https://a.example/nbsp\xC2\xA0tail", {"https://a.example/nbsp"}},
      {"https://a.example/ideographic\xE3\x80\x80tail", {"https://a.example/ideographic"}},
      {"https://a.example/caf\xC3\xA9", {"https://a.example/caf\xC3\xA9"}},
      {"only https:// here", {}},
      {"httpx http:/ nothing", {}},
      {"httphttps://a.example", {"https://a.example"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(extract_urls(c.text), c.links) << c.text;
}

TEST(FindMeetingLink, PrefersLowerPriorityThenEarlierCandidates) {
  const std::vector<CalendarProperty> teams_later{
      {"LOCATION", {}, "https://zoom.us/j/123"},
      {"DESCRIPTION", {}, "Teams: https://teams.microsoft.com/l/meetup-join/abc/0"},
  };
  EXPECT_EQ(find_meeting_link(teams_later),
            (MeetingLink{"https://teams.microsoft.com/l/meetup-join/abc/0", "Teams"}));

  const std::vector<CalendarProperty> two_zoom{
      {"DESCRIPTION", {}, "https://zoom.us/j/2"},
      {"URL", {}, "https://zoom.us/j/1"},
  };
  EXPECT_EQ(find_meeting_link(two_zoom), (MeetingLink{"https://zoom.us/j/1", "Zoom"}));

  const std::vector<CalendarProperty> escaped{
      {"DESCRIPTION", {}, R"(Call: https://zoom.us/j/77\, passcode 1\nhttps://example.com/x)"},
  };
  EXPECT_EQ(find_meeting_link(escaped), (MeetingLink{"https://zoom.us/j/77", "Zoom"}));

  const std::vector<CalendarProperty> conference_first{
      {"DESCRIPTION", {}, "https://teams.microsoft.com/meet/1"},
      {"X-GOOGLE-CONFERENCE", {}, "https://meet.google.com/abc-defg-hij"},
      {"X-GOOGLE-CONFERENCE", {}, "https://zoom.us/j/9"},
  };
  EXPECT_EQ(find_meeting_link(conference_first), (MeetingLink{"https://teams.microsoft.com/meet/1", "Teams"}));

  // An escaped backslash in the feed is a real backslash in the link.
  EXPECT_FALSE(find_meeting_link({{"DESCRIPTION", {}, R"(https://attacker.example\\@zoom.us/j/1)"}}));
  EXPECT_FALSE(find_meeting_link({{"SUMMARY", {}, "https://zoom.us/j/1"}}));
}

} // namespace
} // namespace pivra

#pragma once
// Finding the online-meeting link of an event: every link in the candidate
// texts is classified by host and path, and the most preferred service wins.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar/content_lines.h"

namespace pivra {

enum class MeetingProvider : std::uint8_t { teams = 0, google_meet, zoom, webex, whereby, jitsi };

struct MeetingLink {
  std::string url;      // as written in the event, after clean-up
  std::string provider; // display name, e.g. "Google Meet"
  bool operator==(const MeetingLink&) const = default;
};

// "Teams", "Google Meet", "Zoom", "Webex", "Whereby", "Jitsi".
std::string_view provider_display_name(MeetingProvider provider);
// Lower is preferred.
int provider_priority(MeetingProvider provider);

// Every http(s) link in `text`, in order, as slices of `text`.
std::vector<std::string_view> extract_urls(std::string_view text);
// The meeting service a link leads to, or none. A link whose authority holds a
// backslash is refused: browsers read it as a path separator, so the host we
// would see is not the host the browser opens.
std::optional<MeetingProvider> classify_meeting_url(std::string_view url);
// No meeting link is longer than this; a longer one is passed over rather
// than copied into every meeting of the event.
inline constexpr std::size_t kMaxMeetingLinkBytes = 2048;

// Searches X-GOOGLE-CONFERENCE, X-MICROSOFT-SKYPETEAMSMEETINGURL,
// X-MICROSOFT-ONLINEMEETINGCONFLINK, URL, LOCATION and DESCRIPTION.
std::optional<MeetingLink> find_meeting_link(const std::vector<CalendarProperty>& properties);

} // namespace pivra

#pragma once
// The wire form of the store's announcements on GET /v1/events: each event is
// "event: <type>\n" then "data: <compact JSON>\n" then an empty line.

#include <optional>
#include <string>
#include <string_view>

#include "core/activity/activity.h"

namespace pivra {

// Sent after a quiet spell: an empty comment line and the empty line.
inline constexpr std::string_view kKeepAliveBytes = ":\n\n";

// The "type" text of an announcement.
std::string_view event_type_name(const ServerEvent& event);

// The JSON object of an announcement, compact, "type" first.
std::string server_event_json(const ServerEvent& event);

// The framed bytes of one event.
std::string api_event_json(const ServerEvent& event);

// Appends the framed bytes of one event to `out`.
void append_api_event(std::string& out, const ServerEvent& event);

}  // namespace pivra

#pragma once
// A calendar link as the user pasted it, turned into the address to
// download: webcal:// and webcals:// become https://, plain http stays, and
// anything else (a file path, file://, ftp://) is refused with a sentence the
// settings page shows under the link. Calendars come only from the web.

#include <string>
#include <string_view>

#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kBlankLinkError = "Paste the calendar's iCal address first.";
inline constexpr std::string_view kNotWebLinkError =
    "That isn't a calendar web address. Use the iCal link that starts with https:// (or webcal://).";
inline constexpr std::string_view kIncompleteLinkError =
    "That address looks incomplete or has spaces in it. Copy the whole iCal link again.";

// The address to download, or the error sentence as the error's message.
Result<std::string> normalize_feed_link(std::string_view link);

} // namespace pivra

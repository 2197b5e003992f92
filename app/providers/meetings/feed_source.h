#pragma once
// Where the meetings provider gets a calendar's text: one download per
// normalised address, through the application's HTTP client (20 s for the
// whole request, at most 20 MiB of body read, UTF-8 only), or a fake in
// tests. Every failure comes back as the sentence the settings page shows.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "app/http/http_client.h"
#include "core/base/result.h"
#include "core/calendar/calendar_feed.h"

namespace pivra {

inline constexpr std::chrono::milliseconds kFeedTimeLimit = std::chrono::seconds(20);
inline constexpr std::size_t kMaxFeedBytes = 20 * 1024 * 1024;

inline constexpr std::string_view kFeedUnreachableError = "Couldn't reach the calendar. Check the internet connection.";
inline constexpr std::string_view kFeedNotFoundError = "The calendar wasn't found. Copy the secret address again.";
inline constexpr std::string_view kFeedStatusError = "The calendar server answered {}.";
inline constexpr std::string_view kFeedUnreadableError = "The calendar couldn't be read.";

class FeedSource {
 public:
  virtual ~FeedSource() = default;
  // The body of the feed at `address` (already normalised), or the sentence.
  virtual Result<std::string> fetch_feed(const std::string& address) = 0;
};

class HttpFeedSource final : public FeedSource {
 public:
  explicit HttpFeedSource(HttpClientMaker make_client) : make_client_(std::move(make_client)) {}
  Result<std::string> fetch_feed(const std::string& address) override;

 private:
  HttpClientMaker make_client_;
};

// A downloaded body read into a feed: its events with the zones they use, or
// the reader's one failure ("That link isn't a calendar (iCal) address.").
Result<CalendarFeed> read_feed_body(std::string_view body);

} // namespace pivra

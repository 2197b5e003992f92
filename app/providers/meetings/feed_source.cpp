#include "app/providers/meetings/feed_source.h"

#include <variant>

#include <fmt/format.h>

#include "core/calendar/content_lines.h"
#include "core/text/unicode.h"

namespace pivra {

Result<std::string> HttpFeedSource::fetch_feed(const std::string& address) {
  Result<std::unique_ptr<HttpClient>> client = make_client_();
  if (!client) return Error{std::string(kFeedUnreachableError)};

  // One byte past the limit tells a cut body from one that fits, and lets
  // the cut fall on a character boundary.
  std::string body;
  bool cut = false;
  HttpRequest request{.url = address, .time_limit = kFeedTimeLimit};
  Result<int, HttpError> fetched = (*client)->get_stream(request, [&](std::string_view piece) {
    const std::size_t room = kMaxFeedBytes + 1 - body.size();
    body.append(piece.substr(0, room));
    if (body.size() <= kMaxFeedBytes) return true;
    cut = true;
    return false;
  });
  if (!fetched) {
    const std::optional<int> status = fetched.error().status;
    if (!status) return Error{std::string(kFeedUnreachableError)};
    if (*status == 401 || *status == 403 || *status == 404) return Error{std::string(kFeedNotFoundError)};
    return Error{fmt::format(fmt::runtime(kFeedStatusError), *status)};
  }
  // A feed longer than the limit is read up to it; a character the cut
  // splits is left out rather than failing the whole feed.
  if (cut) body.resize(cut_to_bytes(body, kMaxFeedBytes).size());
  if (!is_valid_utf8(body)) return Error{std::string(kFeedUnreadableError)};
  return body;
}

Result<CalendarFeed> read_feed_body(std::string_view body) {
  auto read = read_calendar_text(body);
  if (auto* failure = std::get_if<CalendarReadError>(&read)) return Error{failure->message};
  return read_calendar_feed(std::get<CalendarComponent>(read));
}

} // namespace pivra

/*
 * Opens the event stream over HTTP and draws announcements out of it line by line.
 * open_event_stream wraps the connection as the byte source of a LineReader, read_event_stream
 * turns its data lines into events for a callback, and follow_card supplies a callback that asks
 * the rule and sends the outcome. Ownership moves along the same path: the connection goes into
 * the reader, and the reader and the sender go into the thread.
 */
#include "cli/api/event_stream.h"

#include <system_error>
#include <thread>

#include "cli/api/base_url.h"
#include "cli/api/event_line.h"
#include "cli/api/http_connection.h"
#include "core/text/unicode.h"

namespace pivra::cli {
namespace {

// Owns the connection, which keeps the socket open after open_event_stream has returned.
class ReplyBody final : public ByteSource {
 public:
  explicit ReplyBody(HttpConnection connection) : connection_(std::move(connection)) {}
  Result<std::size_t, Error> read(char* buffer, std::size_t size) override {
    return connection_.read_body(buffer, size);
  }

 private:
  HttpConnection connection_;
};

} // namespace

Result<LineReader, RequestError> open_event_stream(const ApiClient& client, const HttpSettings& settings) {
  const HttpRequest request = api_request(client, "GET", "/v1/events");
  // Checked before connecting, so a refused header value causes no network traffic.
  if (auto checked = check_header_values(request); !checked) return checked.take_error();
  auto target = parse_http_url(request.url);
  if (!target) return api_check_reply(TransportFailure{target.error().message});
  auto connection = HttpConnection::open(*target, settings);
  if (!connection) return api_check_reply(connection.error());
  auto status = connection->send_request_and_read_head(request, *target);
  if (!status) return api_check_reply(status.error());
  if (*status >= 400) {
    HttpReply reply{*status, {}, {}};
    // A failure while reading the error body is recorded in reply.body_failure, so api_check_reply
    // gets the status either way.
    connection->read_whole_body(reply, kMaxErrorBodyBytes);
    return api_check_reply(reply);
  }
  return LineReader(std::make_unique<ReplyBody>(std::move(*connection)));
}

std::optional<std::string_view> event_data_of(std::string_view line) {
  constexpr std::string_view kData = "data:";
  if (line.size() < kData.size() || line.substr(0, kData.size()) != kData) return std::nullopt;
  return trim_white_space(line.substr(kData.size()));
}

Status read_event_stream(LineReader& stream, const std::function<EventStep(ServerEvent&)>& on_event) {
  for (;;) {
    auto line = stream.next_line();
    if (!line) return line.take_error();
    // An optional inside a result: a failed result is a read error, an empty optional the clean
    // end of the stream.
    if (!*line) return {};
    const auto data = event_data_of(**line);
    if (!data) continue;
    auto event = parse_event_line(*data);
    if (!event) continue;
    if (on_event(*event) == EventStep::stop) return {};
  }
}

void follow_card(std::string watched_id, LineReader stream, CardRule rule, OutcomeSender sender) {
  (void)read_event_stream(stream, [&](ServerEvent& event) {
    // Moving out of the event is allowed because read_event_stream does not touch it again after
    // the callback.
    const auto about_card = card_event_of(watched_id, std::move(event));
    if (!about_card) return EventStep::go_on;
    auto outcome = rule(*about_card);
    if (!outcome) return EventStep::go_on;
    sender.send(std::move(*outcome));
    return EventStep::stop;
  });
}

OutcomeReceiver start_event_reader(std::string watched_id, LineReader stream, CardRule rule) {
  auto [sender, receiver] = make_outcome_channel();
  try {
    std::thread(follow_card, std::move(watched_id), std::move(stream), std::move(rule), std::move(sender)).detach();
  } catch (const std::system_error&) {
    // The arguments die with the failed start, and the sender with them:
    // the waiter sees a closed channel.
  }
  // A structured binding is not moved by a plain return, hence the explicit move.
  return std::move(receiver);
}

} // namespace pivra::cli

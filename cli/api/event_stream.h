#pragma once
// Opening the local API's event stream (GET /v1/events) and reading it.
// read_event_stream is the one reader of the stream: `pivra watch` prints
// what it hands over, and the wait for a press on a card follows it on a
// thread of its own (follow_card).
//
// The permission wait of the agent hook, in this order, so that no
// announcement about the card can be missed:
//
//   auto client = api_connect();                         // endpoint and token
//   auto stream = open_event_stream(*client);            // 1. open the stream first
//   if (!stream) { /* do not post the card */ }
//   auto posted = api_create_activity(*client, card);    // 2. then post the card
//   if (!posted) { /* give up */ }
//   OutcomeReceiver outcome =                            // 3. then follow the card
//       start_event_reader(card_id, std::move(*stream), rule);
//   WaitResult r = outcome.wait_until(deadline);         // 4. wait with a deadline
//   // pressed: r.action_id; removed: the card is gone (do not delete it);
//   // closed (stream ended) or timed_out: delete the card, ignore failures.
//
// The application takes a stream into its announcements before it answers
// the request that opens it, and what it announces waits in the connection
// until it is read: announcements made while the card is posted are read
// first. The rule may therefore depend on the card as the application
// stored it.
//
// The reader thread is detached and never joined: the process may end while
// it still waits in a read.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/api/api_client.h"
#include "cli/api/card_event.h"
#include "cli/api/http_types.h"
#include "cli/api/line_reader.h"
#include "cli/api/outcome_channel.h"
#include "core/activity/activity.h"
#include "core/base/result.h"

namespace pivra::cli {

// Sends GET {base}/v1/events with the client's token, over a connection of
// its own with `settings` (by default: 2 s to connect, no read limit), and
// gives the reply body as lines once a success status arrived. A transport
// failure or an error status comes back through api_check_reply.
Result<LineReader, RequestError> open_event_stream(const ApiClient& client,
                                                   const HttpSettings& settings = kStreamHttpSettings);

// What the reader does after handing over an announcement.
enum class EventStep { go_on, stop };

// Hands each announcement of the stream, in stream order, to `on_event`
// until it says stop. Lines other than "data:" lines (keep-alives, "event:"
// lines, blank lines) and lines that do not read as an announcement are
// skipped. Ends without error when `on_event` stops or the stream ends; a
// read failure (a broken connection, a line too long or not UTF-8) is the
// error, after every announcement before it was handed over.
Status read_event_stream(LineReader& stream, const std::function<EventStep(ServerEvent&)>& on_event);

// Decides, from the announcements about one card in stream order, how the
// wait for it ends; nothing while it is undecided.
using CardRule = std::function<std::optional<StreamOutcome>(const CardEvent&)>;

// Follows the stream until `rule` decides an outcome for the card
// `watched_id` and sends it. At the end of the stream or a read failure it
// returns without sending, which closes the channel. Sends at most one
// outcome.
void follow_card(std::string watched_id, LineReader stream, CardRule rule, OutcomeSender sender);

// Makes the channel, starts follow_card on a detached thread and gives the
// waiting end. When no thread can be started the channel is closed at once.
OutcomeReceiver start_event_reader(std::string watched_id, LineReader stream, CardRule rule);

// The text after "data:" of a stream line, trimmed, or nothing for every
// line that is not a "data:" line (comments, blank lines, "event:" lines).
std::optional<std::string_view> event_data_of(std::string_view line);

} // namespace pivra::cli

#pragma once
// Opening the local API's event stream (GET /v1/events) and following it.
//
// The permission wait of the agent hook, in this order, so that no
// announcement about the card can be missed:
//
//   auto client = api_connect();                        // endpoint and token
//   auto stream = open_event_stream(*client);           // 1. open the stream first
//   if (!stream) { /* do not post the card */ }
//   OutcomeReceiver outcome =
//       start_event_reader(card_id, std::move(*stream)); // 2. then start the reader
//   auto posted = api_create_activity(*client, card);   // 3. then post the card
//   if (!posted) { /* give up; the reader is left alone */ }
//   WaitResult r = outcome.wait_until(deadline);        // 4. wait with a deadline
//   // pressed: r.action_id; removed: the card is gone (do not delete it);
//   // closed (stream ended) or timed_out: delete the card, ignore failures.
//
// The reader thread is detached and never joined: the process may end while
// it still waits in a read.

#include <string>

#include "cli/api/api_client.h"
#include "cli/api/http_types.h"
#include "cli/api/line_reader.h"
#include "cli/api/outcome_channel.h"
#include "core/base/result.h"

namespace pivra::cli {

// Sends GET {base}/v1/events with the client's token, over a connection of
// its own with `settings` (by default: 2 s to connect, no read limit), and
// gives the reply body as lines once a success status arrived. A transport
// failure or an error status comes back through api_check_reply.
Result<LineReader, RequestError> open_event_stream(const ApiClient& client,
                                                   const HttpSettings& settings = kStreamHttpSettings);

// Follows the stream until it yields one outcome for `watched_id`: a press
// on one of its buttons (the action id) or its removal for a reason other
// than dismissed (nothing). Lines other than "data:" lines, lines that do
// not read as an announcement, updates and announcements about other cards
// are skipped. At the end of the stream or a read failure it returns without
// sending, which closes the channel. Sends at most one outcome.
void read_event_stream(std::string watched_id, LineReader stream, OutcomeSender sender);

// The body of the reader thread: read_event_stream with its arguments.
void event_reader_thread(std::string watched_id, LineReader stream, OutcomeSender sender);

// Makes the channel, starts event_reader_thread detached and gives the
// waiting end. When no thread can be started the channel is closed at once.
OutcomeReceiver start_event_reader(std::string watched_id, LineReader stream);

// The text after "data:" of a stream line, trimmed, or nothing for every
// line that is not a "data:" line (comments, blank lines, "event:" lines).
std::optional<std::string_view> event_data_of(std::string_view line);

} // namespace pivra::cli

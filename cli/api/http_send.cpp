/*
 * Runs one exchange in order: parse the URL, connect, send and read the head, then the body; a
 * failure in the first three steps ends it with a TransportFailure.
 */
#include "cli/api/http_send.h"

#include "cli/api/base_url.h"
#include "cli/api/http_connection.h"

namespace pivra::cli {

Result<HttpReply, TransportFailure> http_send(const HttpRequest& request, const HttpSettings& settings) {
  auto target = parse_http_url(request.url);
  if (!target) return TransportFailure{target.error().message};
  auto connection = HttpConnection::open(*target, settings);
  if (!connection) return connection.take_error();
  auto status = connection->send_request_and_read_head(request, *target);
  if (!status) return status.take_error();

  HttpReply reply;
  reply.status = *status;
  // A 404 gets the 1 MiB limit, a 200 the 64 MiB one.
  connection->read_whole_body(reply, reply.status >= 400 ? kMaxErrorBodyBytes : kMaxReplyBodyBytes);
  return reply;
}

} // namespace pivra::cli

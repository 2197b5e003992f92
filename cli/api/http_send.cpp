#include "cli/api/http_send.h"

#include <array>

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
  std::array<char, 8192> piece;
  for (;;) {
    auto got = connection->read_body(piece.data(), piece.size());
    if (!got) {
      reply.body_failure = got.error().message;
      break;
    }
    if (*got == 0) break;
    reply.body.append(piece.data(), *got);
  }
  return reply;
}

} // namespace pivra::cli

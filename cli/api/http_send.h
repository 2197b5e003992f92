#pragma once
// One whole exchange: connect, send, read the status, the headers and the
// complete body, close.

#include "cli/api/http_types.h"
#include "core/base/result.h"

namespace pivra::cli {

// A failure before the status arrived is a TransportFailure; a failure while
// the body is read comes back inside the reply (`body_failure`).
Result<HttpReply, TransportFailure> http_send(const HttpRequest& request, const HttpSettings& settings);

} // namespace pivra::cli

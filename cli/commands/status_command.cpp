#include "cli/api/api_client.h"
#include "cli/commands/console_output.h"
#include "cli/commands/handlers.h"
#include "core/json/json_reader.h"

namespace pivra::cli {

HandlerResult run_status(StatusArgs /*args*/) {
  auto client = api_connect();
  if (!client) return CliError(client.take_error());
  auto reply = api_send(*client, api_request(*client, "GET", "/v1/health"));
  if (!reply) return CliError(reply.take_error());
  if (reply->body_failure) return CliError(RequestError::other(*reply->body_failure));
  auto health = parse_json(reply->body);
  if (!health) return CliError(RequestError::other("Failed to read JSON: " + health.error().text()));
  // Any reply that reads as JSON means the application answers; a version
  // that is not a text shows as "?".
  const JsonValue* version = health->find("version");
  print_line("Pivra is running (version " +
             (version != nullptr && version->kind == JsonKind::string ? version->string : std::string("?")) + ").");
  return 0u;
}

} // namespace pivra::cli

#include "cli/api/api_client.h"
#include "cli/commands/activity_fields.h"
#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_done(DoneArgs args) {
  auto ttl = parse_ttl_seconds(args.ttl);
  if (!ttl) return CliError::message(ttl.error().message);

  // Finished: a plain status card whose clock and bar are gone; icon,
  // priority, end time, buttons and media stay as they are.
  ActivityPatch patch;
  patch.title = std::move(args.title);
  if (args.subtitle) patch.subtitle = std::optional<std::string>{std::move(*args.subtitle)};
  patch.template_ = ActivityTemplate::status;
  patch.state = args.error ? ActivityState::error : ActivityState::success;
  patch.progress = std::optional<double>{};
  patch.started_at = std::optional<std::uint64_t>{};
  patch.ttl = std::optional<double>{*ttl};

  auto client = api_connect();
  if (!client) return CliError(client.take_error());
  auto updated = api_update_activity(*client, args.id, patch);
  if (!updated) return CliError(updated.take_error());
  return 0u;
}

} // namespace pivra::cli

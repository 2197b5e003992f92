/*
 * Deletes one activity by its id, printing nothing on success; a failed connection or deletion
 * becomes a CliError.
 */
#include "cli/api/api_client.h"
#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_rm(RmArgs args) {
  auto client = api_connect();
  if (!client) return CliError(client.take_error());
  auto removed = api_delete_activity(*client, args.id);
  if (!removed) return CliError(removed.take_error());
  return 0u;
}

} // namespace pivra::cli

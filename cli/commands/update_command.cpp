/*
 * Turns the given options into a patch for one existing activity and sends it. The fields are
 * built and checked before connecting, so a bad option fails without a request. A field left out
 * stays unset in the patch, which is different from clearing it.
 */
#include "cli/api/api_client.h"
#include "cli/commands/activity_fields.h"
#include "cli/commands/handlers.h"

namespace pivra::cli {
namespace {

// A value for every field given, never a null: update clears nothing.
template <class T>
Clearable<T> set_if(std::optional<T> value) {
  // This leaves the outer optional empty, meaning no change; a given 0.5 becomes an outer optional
  // around an inner one holding 0.5.
  if (!value) return std::nullopt;
  return std::optional<T>{std::move(*value)};
}

} // namespace

HandlerResult run_update(UpdateArgs args) {
  auto fields = build_activity_fields(args.fields);
  if (!fields) return CliError::message(fields.error().message);

  ActivityPatch patch;
  patch.title = std::move(args.title);
  patch.subtitle = set_if(std::move(fields->subtitle));
  patch.icon = set_if(std::move(fields->icon));
  patch.template_ = fields->template_;
  patch.state = fields->state;
  patch.priority = fields->priority;
  patch.progress = set_if(fields->progress);
  patch.started_at = set_if(fields->started_at);
  patch.ends_at = set_if(fields->ends_at);
  patch.actions = std::move(fields->actions);
  patch.ttl = set_if(fields->ttl);

  auto client = api_connect();
  if (!client) return CliError(client.take_error());
  auto updated = api_update_activity(*client, args.id, patch);
  if (!updated) return CliError(updated.take_error());
  return 0u;
}

} // namespace pivra::cli

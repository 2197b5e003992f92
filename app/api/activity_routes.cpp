/*
 * Answers HTTP requests for activities by turning each into calls on the store and the results
 * into responses. A body must parse before the store is asked to write, and the store is told that
 * the change comes from the API. Store failures go through one mapping to a status, so the routes
 * word them alike. Deleting with a time bound works on the locked map directly instead of calling
 * the store's remove.
 */
#include "app/api/activity_routes.h"

#include <charconv>

#include "app/api/api_routes.h"
#include "app/api/json_body.h"
#include "core/activity/activity_json.h"

namespace pivra {

std::string activity_list_json(const std::vector<Activity>& activities) {
  return activities_to_json(activities);
}

ApiResponse activity_response(const Activity& activity, unsigned status) {
  return json_response(status, activity_to_json(activity));
}

ApiResponse activity_error_response(const StoreError& error) {
  switch (error.kind) {
    case StoreError::Kind::invalid:
      // The message alone: the field travels in its own key.
      return api_field_error(error.message, error.field);
    case StoreError::Kind::not_found:
      return api_error(404, "activity not found");
    case StoreError::Kind::built_in:
      return api_error(403, "built-in activities cannot be changed through the API");
    case StoreError::Kind::changed:
      return api_error(409, error.text());
  }
  // Each case above returns, so only a kind without a case gets here.
  return api_error(500, error.text());
}

ApiResponse handle_list_activities(const ApiState& state) {
  return json_response(200, activity_list_json(state.store->list()));
}

ApiResponse handle_create_activity(const ApiState& state, std::string_view body) {
  auto input = read_json_body(body, read_activity_input);
  if (!input) return json_rejection_response(input.error());
  // The status tells what this lookup saw; the body is what the write stored.
  const unsigned status = input->id && state.store->get(*input->id) ? 200 : 201;
  auto stored = state.store->upsert(*input, /*from_api=*/true);
  if (!stored) return activity_error_response(stored.error());
  return activity_response(*stored, status);
}

ApiResponse handle_get_activity(const ApiState& state, const std::string& id) {
  auto activity = state.store->get(id);
  // An empty result carries no error, so one is built to give the same 404 as the other routes.
  if (!activity) return activity_error_response(StoreError{StoreError::Kind::not_found, {}, {}});
  return activity_response(*activity);
}

ApiResponse handle_update_activity(const ApiState& state, const std::string& id,
                                   std::string_view body) {
  auto patch = read_json_body(body, read_activity_patch);
  if (!patch) return json_rejection_response(patch.error());
  auto changed = state.store->patch(id, *patch, /*from_api=*/true);
  if (!changed) return activity_error_response(changed.error());
  return activity_response(*changed);
}

ApiResponse handle_delete_activity(const ApiState& state, const std::string& id,
                                   std::string_view query) {
  const ApiResponse not_found =
      activity_error_response(StoreError{StoreError::Kind::not_found, {}, {}});
  const auto bound_text = query_parameter(query, "updated_before");
  if (!bound_text) {
    if (!state.store->remove(id, RemovalReason::deleted)) return not_found;
    return empty_response(204);
  }
  std::uint64_t bound = 0;
  const char* end = bound_text->data() + bound_text->size();
  const auto [stop, error] = std::from_chars(bound_text->data(), end, bound);
  // The whole text must be one unsigned number: for 1e3 parsing stops at the e, so stop differs
  // from end, and a value past 64 bits sets error.
  if (bound_text->empty() || error != std::errc() || stop != end) {
    return invalid_query_response("updated_before must be a whole number of milliseconds");
  }

  auto locked = state.store->lock();
  auto& activities = locked.activities();
  const auto found = activities.find(id);
  if (found == activities.end()) return not_found;
  // Equality refuses too: for a card written at 500, a bound of 500 gives 412 and 501 removes it.
  if (found->second.updated_at >= bound) {
    return api_error(412, "the activity was changed after updated_before");
  }
  // This path bypasses the store's remove, so it collects the removal event and publishes it
  // itself, still under the lock.
  Batch removed;
  push_event(removed, take_activity(activities, id, RemovalReason::deleted));
  locked.publish(std::move(removed));
  return empty_response(204);
}

}  // namespace pivra

/*
 * Turns a matched route into an answer. handle_api_route picks the handler by route; routes that
 * carry an id first pass through with_decoded_id, so their handlers get decoded UTF-8 or are not
 * called. Added rows run their own callback without the shared state, and the event stream falls
 * through to an empty 404.
 */
#include "app/api/api_handlers.h"

#include "app/api/activity_routes.h"
#include "app/api/api_info.h"

namespace pivra {
namespace {

ApiResponse handle_health() {
  // The version goes between the quotes without escaping, so it must hold no quote or backslash.
  return json_response(200, std::string(R"({"ok":true,"version":")") + std::string(kApiVersion) +
                                "\"}");
}

// The {id} segment decoded, or the plain-text refusal.
template <class Handler>
ApiResponse with_decoded_id(const RouteMatch& match, Handler&& handler) {
  auto id = decode_path_segment(match.id_segment);
  if (!id) return invalid_url_response();
  return handler(*id);
}

}  // namespace

// row stays null for the built-in routes, so the test for Added has to come before the
// dereference.
bool route_reads_body(const RouteMatch& match) {
  return match.route == ApiRoute::CreateActivity || match.route == ApiRoute::UpdateActivity ||
         (match.route == ApiRoute::Added && match.row->reads_body);
}

ApiResponse handle_api_route(ApiState& state, const RouteMatch& match, std::string_view query,
                             std::string_view body) {
  switch (match.route) {
    case ApiRoute::Health:
      return handle_health();
    case ApiRoute::ListActivities:
      return handle_list_activities(state);
    case ApiRoute::CreateActivity:
      return handle_create_activity(state, body);
    case ApiRoute::GetActivity:
      return with_decoded_id(match, [&](const std::string& id) { return handle_get_activity(state, id); });
    case ApiRoute::UpdateActivity:
      return with_decoded_id(
          match, [&](const std::string& id) { return handle_update_activity(state, id, body); });
    case ApiRoute::DeleteActivity:
      return with_decoded_id(match,
                             [&](const std::string& id) { return handle_delete_activity(state, id, query); });
    case ApiRoute::Added:
      // The row points into the list given to match_api_route, which must still be alive here.
      return match.row->handle(query, body);
    case ApiRoute::Events:
      break;  // served by the connection itself
  }
  return empty_response(404);
}

}  // namespace pivra

#include "app/api/api_handlers.h"

#include "app/api/activity_routes.h"
#include "app/api/api_info.h"
#include "app/api/json_body.h"
#include "app/api/usage_query.h"
#include "core/focus/focus_control.h"
#include "core/focus/focus_json.h"

namespace pivra {
namespace {

ApiResponse handle_health() {
  return json_response(200, std::string(R"({"ok":true,"version":")") + std::string(kApiVersion) +
                                "\"}");
}

ApiResponse focus_unavailable() { return api_error(503, "the focus coach is not available"); }

ApiResponse focus_status_response(const FocusStatus& status) { return json_response(200, focus_status_to_json(status)); }

// The body is read before the coach is looked at, so a broken body is
// reported as such even without one.
ApiResponse handle_start_focus(ApiState& state, std::string_view body) {
  auto request = read_json_body(body, read_focus_start_request);
  if (!request) return json_rejection_response(request.error());
  if (!state.focus) return focus_unavailable();
  Result<FocusStatus> started = state.focus->start_focus_session(*request);
  if (!started) return api_field_error(started.error().message, "minutes");
  return focus_status_response(*started);
}

// The query is read before the coach is looked at.
ApiResponse handle_usage(ApiState& state, std::string_view query) {
  Result<UsageQuery> read = read_usage_query(query);
  if (!read) return invalid_query_response(read.error().message);
  if (!state.focus) return focus_unavailable();
  return json_response(200, day_usage_list_to_json(state.focus->list_usage_days(read->days.value_or(7))));
}

// The {id} segment decoded, or the plain-text refusal.
template <class Handler>
ApiResponse with_decoded_id(const RouteMatch& match, Handler&& handler) {
  auto id = decode_path_segment(match.id_segment);
  if (!id) return invalid_url_response();
  return handler(*id);
}

}  // namespace

bool route_reads_body(ApiRoute route) {
  return route == ApiRoute::CreateActivity || route == ApiRoute::UpdateActivity ||
         route == ApiRoute::StartFocus;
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
    case ApiRoute::StartFocus:
      return handle_start_focus(state, body);
    case ApiRoute::GetFocus:
      return state.focus ? focus_status_response(state.focus->read_focus_status()) : focus_unavailable();
    case ApiRoute::StopFocus:
      return state.focus ? focus_status_response(state.focus->stop_focus_session()) : focus_unavailable();
    case ApiRoute::Usage:
      return handle_usage(state, query);
    case ApiRoute::Events:
      break;  // served by the connection itself
  }
  return empty_response(404);
}

}  // namespace pivra

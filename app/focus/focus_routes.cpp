/*
 * Builds the table of focus and usage routes and turns the coach's results into HTTP answers. Each
 * route's lambda holds a share of the coach, so the coach lives at least as long as the table, and
 * passes on a pointer that may be null. Reading, starting and stopping all answer with the full
 * status, so a client needs no second request to see the effect.
 */
#include "app/focus/focus_routes.h"

#include "app/api/api_routes.h"
#include "app/api/json_body.h"
#include "app/focus/usage_query.h"
#include "core/focus/focus_json.h"

namespace pivra {
namespace {

ApiResponse focus_unavailable() { return api_error(503, "the focus coach is not available"); }

ApiResponse focus_status_response(const FocusStatus& status) { return json_response(200, focus_status_to_json(status)); }

// The body is read before the coach is looked at, so a broken body is
// reported as such even without one.
ApiResponse handle_start_focus(FocusControl* focus, std::string_view body) {
  auto request = read_json_body(body, read_focus_start_request);
  if (!request) return json_rejection_response(request.error());
  if (!focus) return focus_unavailable();
  Result<FocusStatus> started = focus->start_focus_session(*request);
  // The body's form was accepted above, so a refusal here comes from the coach and is reported
  // against "minutes"; 0 or 241 gives status 422 in the tests.
  if (!started) return api_field_error(started.error().message, "minutes");
  return focus_status_response(*started);
}

// The query is read before the coach is looked at.
ApiResponse handle_usage(FocusControl* focus, std::string_view query) {
  Result<UsageQuery> read = read_usage_query(query);
  if (!read) return invalid_query_response(read.error().message);
  if (!focus) return focus_unavailable();
  // Only a missing `days` becomes 7. Any number that was read goes to the coach unchanged, and the
  // tests show 0 giving 1 day and 365 giving 90.
  return json_response(200, day_usage_list_to_json(focus->list_usage_days(read->days.value_or(7))));
}

} // namespace

std::shared_ptr<const ApiRouteRows> focus_api_routes(std::shared_ptr<FocusControl> focus) {
  return std::make_shared<const ApiRouteRows>(ApiRouteRows{
      {"/v1/focus", "GET", false,
       [focus](std::string_view, std::string_view) {
         // The table is built even without a coach, so the pointer has to be tested at each
         // request.
         return focus ? focus_status_response(focus->read_focus_status()) : focus_unavailable();
       }},
      {"/v1/focus", "POST", true,
       [focus](std::string_view, std::string_view body) { return handle_start_focus(focus.get(), body); }},
      {"/v1/focus", "DELETE", false,
       [focus](std::string_view, std::string_view) {
         return focus ? focus_status_response(focus->stop_focus_session()) : focus_unavailable();
       }},
      {"/v1/usage", "GET", false,
       [focus](std::string_view query, std::string_view) { return handle_usage(focus.get(), query); }},
  });
}

} // namespace pivra

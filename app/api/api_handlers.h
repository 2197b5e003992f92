#pragma once
// The route handlers: plain functions from the shared state and the parts of
// the request they need to an answer. The server reads the body (after its
// Content-Type check) before calling a handler that takes one.

#include <string_view>

#include "app/api/api_response.h"
#include "app/api/api_routes.h"
#include "app/api/api_state.h"

namespace pivra {

// POST /v1/activities, PATCH /v1/activities/{id} and the added rows that say
// so read a JSON body; every other route ignores one.
bool route_reads_body(const RouteMatch& match);

// Answers every route except the event stream, which the server runs itself.
// `body` is the whole request body for routes that read one.
ApiResponse handle_api_route(ApiState& state, const RouteMatch& match, std::string_view query,
                             std::string_view body);

}  // namespace pivra

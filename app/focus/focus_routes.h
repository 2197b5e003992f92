#pragma once
// The focus coach's routes of the local API: GET, POST and DELETE /v1/focus
// (the session, start, stop) and GET /v1/usage?days=N (the last days, 7 when
// not given). Without a coach every route answers 503, but a body or a query
// that cannot be read is refused as such first.

#include <memory>

#include "app/api/api_route_rows.h"
#include "core/focus/focus_control.h"

namespace pivra {

std::shared_ptr<const ApiRouteRows> focus_api_routes(std::shared_ptr<FocusControl> focus);

} // namespace pivra

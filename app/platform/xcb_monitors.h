#pragma once
// The monitors of an X display as rectangles of the root window, from a
// worker thread's own XCB connection.

#include <optional>
#include <vector>

#include "app/platform/xcb_connection.h"
#include "app/shell/screen.h"

namespace pivra {

// RandR's monitors, or the whole screen as one monitor without RandR;
// nothing when the server does not answer.
std::optional<std::vector<ScreenRect>> read_monitors(XcbConnection& x);

} // namespace pivra

#pragma once
// The set-up hook: runs once on the windowing thread when the event loop has
// started and the windows exist, and turns the loaded records into a running
// application.

#include "app/shell/app.h"
#include "app/shell/app_state.h"
#include "core/base/result.h"

namespace pivra {

Status setup_app(const AppHandle& app, const SetupRecord& records);

} // namespace pivra

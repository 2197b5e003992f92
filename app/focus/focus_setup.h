#pragma once
// The focus coach's set-up step: the thread "pivra-focus" running the
// tracker on the X11 desktop. A thread that cannot be started ends the
// program ("failed to start focus tracker").

#include <string_view>

#include "app/shell/setup_app.h"

namespace pivra {

inline constexpr std::string_view kFocusSetupStep = "focus tracker";
inline constexpr std::string_view kFocusThreadFailed = "failed to start focus tracker";

Status start_focus_tracker(const AppHandle& app, const SetupRecord& records);

} // namespace pivra

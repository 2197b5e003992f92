#pragma once
// The focus coach's part of the application state: focus sessions and the
// usage history, loaded at start-up.

#include <memory>

#include "app/focus/focus_coach.h"

namespace pivra {

struct FocusRecords {
  std::shared_ptr<FocusCoach> focus = nullptr;
};

} // namespace pivra

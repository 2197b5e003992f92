#pragma once
// The short status card the built-in tools show after they act: one card per
// tool (its id is also its source), high priority, no actions.

#include <optional>
#include <string>
#include <string_view>

#include "core/activity/activity.h"

namespace pivra {

ActivityInput status_card(std::string_view id, std::string_view icon, std::string title,
                          std::optional<std::string> subtitle, ActivityState state,
                          std::optional<double> ttl_seconds = std::nullopt);

} // namespace pivra

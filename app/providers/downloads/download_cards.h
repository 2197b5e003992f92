#pragma once
// The two cards of one download, under the same id: in progress (its size
// so far, for up to 6 hours without change) and finished (12 s, with Open
// and Show in folder, both dismissing the card).

#include <cstdint>
#include <optional>
#include <string>

#include "core/activity/activity.h"

namespace pivra {

// Titled with the final name, or "Downloading…" without one.
ActivityInput in_progress_card(const std::string& id, const std::optional<std::string>& final_name,
                               std::uint64_t size, std::uint64_t started_at);

ActivityInput finished_card(const std::string& id, const std::string& file_name, std::uint64_t size);

} // namespace pivra

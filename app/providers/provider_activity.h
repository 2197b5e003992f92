#pragma once
// How providers write their cards: always as built-in producers. A card the
// store refuses costs one line on standard error and nothing else; the
// provider carries on as if it had been written.

#include <string_view>

#include "app/store/activity_store.h"
#include "core/activity/activity.h"

namespace pivra {

inline constexpr std::string_view kProviderCardRejected = "[pivra] provider activity rejected: {}";

void upsert_provider_activity(ActivityStore& store, const ActivityInput& input);

} // namespace pivra

/*
 * Hands a provider's card to the store and turns a refusal into a line on standard error, flushed
 * at once; callers get no result.
 */
#include "app/providers/provider_activity.h"

#include <cstdio>

#include <fmt/format.h>

namespace pivra {

void upsert_provider_activity(ActivityStore& store, const ActivityInput& input) {
  Result<Activity, StoreError> written = store.upsert(input, false);
  if (written) return;
  fmt::print(stderr, "{}\n", fmt::format(fmt::runtime(kProviderCardRejected), written.error().text()));
  std::fflush(stderr);
}

} // namespace pivra

/*
 * Builds the context that providers run with and starts their threads, passing a failed start to
 * fatal_error.
 */
#include "app/providers/provider_setup.h"

#include "app/providers/start_providers.h"
#include "app/shell/fatal_error.h"
#include "core/base/named_thread.h"

namespace pivra {

ProviderContext provider_context(const AppHandle& app, const ShellRecords& records, const ProviderRecords& providers) {
  // Filled by position, so the order must follow the members of ProviderContext. The shared
  // pointers make providers and commands use the same records.
  return ProviderContext{app, records.settings, records.activities, providers.system_status, providers.bluetooth,
                         providers.calendar};
}

Status start_provider_threads(const AppHandle& app, const ShellRecords& records, const ProviderRecords& providers) {
  Status started =
      start_providers(provider_context(app, records, providers), providers.providers, start_detached_thread);
  if (!started) fatal_error(started.error().message);
  return {};
}

} // namespace pivra

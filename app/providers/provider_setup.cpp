#include "app/providers/provider_setup.h"

#include "core/base/named_thread.h"
#include "app/providers/start_providers.h"
#include "app/shell/fatal_error.h"

namespace pivra {

ProviderContext provider_context(const AppHandle& app, const SetupRecord& records) {
  return ProviderContext{app, records.settings, records.activities, records.system_status, records.bluetooth,
                         records.calendar};
}

Status start_provider_threads(const AppHandle& app, const SetupRecord& records) {
  Status started = start_providers(provider_context(app, records), records.providers, start_detached_thread);
  if (!started) fatal_error(started.error().message);
  return {};
}

} // namespace pivra

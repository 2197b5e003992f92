#include "app/providers/start_providers.h"

#include "app/providers/media/media_provider.h"

#include <vector>

#include <fmt/format.h>

namespace pivra {

std::span<const ProviderRow> provider_rows() {
  static const std::vector<ProviderRow> rows = {
      {"pivra-media", "failed to start media provider", run_media_provider},
  };
  return rows;
}

Status start_providers(const ProviderContext& context, std::span<const ProviderRow> rows,
                       const ThreadStarter& start) {
  for (const ProviderRow& row : rows) {
    Status started = start(row.thread_name, [body = row.body, copy = context] { body(copy); });
    if (!started) return Error{fmt::format("{}: {}", row.failure, started.error().message)};
  }
  return {};
}

} // namespace pivra

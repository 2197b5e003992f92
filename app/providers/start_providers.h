#pragma once
// The provider threads: one row per source, started in the table's order at
// set-up, each with its own copy of the context, named and detached for the
// life of the process. A provider joins by adding its row to provider_rows().

#include <functional>
#include <span>
#include <string_view>

#include "app/providers/provider_context.h"
#include "core/base/result.h"

namespace pivra {

using ProviderBody = void (*)(ProviderContext context);

struct ProviderRow {
  std::string_view thread_name;  // "pivra-<source>"; the system keeps its first 15 bytes
  std::string_view failure;      // the fatal text when its thread cannot start
  ProviderBody body;
};

// Starts `body` on a detached thread named `name`.
using ThreadStarter = std::function<Status(std::string_view name, std::function<void()> body)>;

// The application's providers in start order.
std::span<const ProviderRow> provider_rows();

// Starts every row in order. The first thread that cannot start stops the
// rest and gives "<failure>: <the system's text>", which ends the program;
// threads already started run on.
Status start_providers(const ProviderContext& context, std::span<const ProviderRow> rows,
                       const ThreadStarter& start);

} // namespace pivra

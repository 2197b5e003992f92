#pragma once
// The providers' set-up step: one context from the shared records, then
// every provider thread in order. A thread that cannot start ends the
// program with its provider's text.

#include "app/shell/app.h"
#include <string_view>

#include "app/providers/provider_context.h"
#include "app/providers/provider_records.h"
#include "app/shell/shell_records.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kProvidersSetupStep = "providers";

ProviderContext provider_context(const AppHandle& app, const ShellRecords& records, const ProviderRecords& providers);

Status start_provider_threads(const AppHandle& app, const ShellRecords& records, const ProviderRecords& providers);

} // namespace pivra

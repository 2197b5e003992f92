#pragma once
// The providers' set-up step: one context from the shared records, then
// every provider thread in order. A thread that cannot start ends the
// program with its provider's text.

#include "app/shell/app.h"
#include <string_view>

#include "app/providers/provider_context.h"
#include "app/shell/app_state.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kProvidersSetupStep = "providers";

ProviderContext provider_context(const AppHandle& app, const SetupRecord& records);

Status start_provider_threads(const AppHandle& app, const SetupRecord& records);

} // namespace pivra

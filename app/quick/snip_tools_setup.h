#pragma once
// The set-up step of the snip tools: one selector, and the small tools'
// request counter and `snipping` flag, shared by the screenshot and both
// screen readers. It runs after the small tools' step.

#include <string_view>

#include "app/shell/app.h"
#include "app/shell/shell_records.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kSnipToolsSetupStep = "snip tools";

Status start_snip_tools(const AppHandle& app, const ShellRecords& records);

} // namespace pivra

#pragma once
// sysmon_sample {gpu} for the island page, and the set-up step that
// registers the monitor it samples.

#include <string_view>

#include "app/shell/app.h"
#include "app/shell/command_table.h"
#include "app/shell/shell_records.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kSysmonSetupStep = "system monitor";

void register_sysmon_commands(CommandTable& table);

// Registers an empty SysMonitor over this machine's /proc and /sys.
Status register_sys_monitor(const AppHandle& app, const ShellRecords& records);

} // namespace pivra

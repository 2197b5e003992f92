#include "app/providers/sysmon/sysmon_commands.h"

#include "app/providers/sysmon/proc_readings.h"
#include "app/providers/sysmon/sys_monitor.h"

namespace pivra {
namespace {

// Runs on the pool for blocking work; calls are serialised by the monitor.
CommandResult sysmon_sample(CommandCall& call) {
  auto monitor = call.state<SysMonitor>();
  // The island page always sends gpu; a caller without it samples no GPU.
  const bool gpu = call.optional_boolean("gpu").value_or(false);
  if (call.failed()) return call.refusal();
  return reply_json_text(write_sysmon_sample(take_sysmon_sample(*monitor, gpu)));
}

} // namespace

void register_sysmon_commands(CommandTable& table) { table.add("sysmon_sample", CommandKind::async, sysmon_sample); }

Status register_sys_monitor(const AppHandle& app, const ShellRecords&) {
  app->states().manage(std::make_shared<SysMonitor>(std::make_unique<ProcReadings>(system_roots())));
  return {};
}

} // namespace pivra

#pragma once
// The set-up hook: runs once on the windowing thread when the event loop has
// started and the windows exist, and turns the loaded records into a running
// application. It is a list of named steps run in order: the shell's own,
// and every feature's, which the program puts at its place in the list. Only
// a step whose failure must stop the program returns an error (the tray icon).

#include <functional>
#include <string_view>
#include <vector>

#include "app/shell/app.h"
#include "app/shell/shell_records.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kApiListeningLine = "[pivra] local API listening on {}";
inline constexpr std::string_view kApiFailedLine = "[pivra] could not start the local API: {}";
inline constexpr std::string_view kIslandWatcherFailed = "failed to start island watcher";

struct SetupStep {
  std::string_view name;
  std::function<Status(const AppHandle& app, const ShellRecords& records)> run;
};

inline constexpr std::string_view kTrayIconSetupStep = "tray icon";

// The shell's own steps in their order.
std::vector<SetupStep> setup_steps();

// Puts a feature's steps right after the step named `after` (at the end when
// there is none), so that the program's list keeps the order of set-up.
void insert_setup_steps(std::vector<SetupStep>& steps, std::string_view after, std::vector<SetupStep> added);

// Runs `steps` in order; the first error ends set-up.
Status setup_app(const AppHandle& app, const ShellRecords& records, const std::vector<SetupStep>& steps);
Status setup_app(const AppHandle& app, const ShellRecords& records);

} // namespace pivra

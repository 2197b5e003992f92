/*
 * Both entry points go through the PATH link, the agents' hooks and the login entry in that order,
 * adding messages to one list instead of stopping, so a failed step doesn't keep the next from
 * being tried. They share the hooks loop and hand it a different change function. They also ask
 * the login entry different things: whether it is on, or whether it starts this program.
 */
#include "app/main/install_switches.h"

#include <fmt/format.h>

#include "app/cli_tool/cli_on_path.h"
#include "core/agents/agent_hooks.h"
#include "core/agents/agent_paths.h"

namespace pivra {
namespace {

template <class T>
void note_failure(const Result<T>& result, std::vector<std::string>& failures) {
  if (!result) failures.push_back(result.error().message);
}

using HooksChange = Result<std::size_t> (*)(Agent, const std::filesystem::path&, std::string_view);

// Without a tool path no hook is touched and no failure is added; an agent without a settings path
// is passed over in the same way. The count in a successful result is dropped.
void change_agents_hooks(HooksChange change, const std::optional<std::filesystem::path>& tool,
                         std::vector<std::string>& failures) {
  if (!tool) return;
  for (const Agent agent : all_agents) {
    const std::optional<std::filesystem::path> settings = agent_settings_path(agent);
    if (!settings) continue;
    Result<std::size_t> changed = change(agent, *settings, tool->string());
    if (!changed) failures.push_back(fmt::format("{}'s hooks: {}", agent_long_name(agent), changed.error().message));
  }
}

} // namespace

std::vector<std::string> take_over_as_installed(AutostartEntry& login_entry,
                                                const std::optional<std::filesystem::path>& tool,
                                                const std::optional<std::filesystem::path>& home) {
  std::vector<std::string> failures;
  note_failure(set_cli_on_path_impl(true, tool, home), failures);
  change_agents_hooks(repoint_agent_hooks, tool, failures);
  // An entry that is on is written again, which points it at this program; one that is off stays
  // off. A failed read also lands in the else branch, where its message is kept, while a plain
  // false adds nothing.
  Result<bool> on = login_entry.is_enabled();
  if (on && *on) {
    note_failure(login_entry.set_enabled(true), failures);
  } else {
    note_failure(on, failures);
  }
  return failures;
}

std::vector<std::string> let_go_when_uninstalled(AutostartEntry& login_entry,
                                                 const std::optional<std::filesystem::path>& tool,
                                                 const std::optional<std::filesystem::path>& home) {
  std::vector<std::string> failures;
  note_failure(set_cli_on_path_impl(false, tool, home), failures);
  change_agents_hooks(remove_agent_hooks_of, tool, failures);
  // Asks whose entry it is, not whether it is on: one that starts another copy gives false and is
  // left.
  Result<bool> ours = login_entry.starts_this_program();
  if (ours && *ours) {
    note_failure(login_entry.set_enabled(false), failures);
  } else {
    note_failure(ours, failures);
  }
  return failures;
}

} // namespace pivra

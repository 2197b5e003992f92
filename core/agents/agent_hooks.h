#pragma once
// Setting up, removing and checking our hooks in one agent's settings file:
// the operations behind `pivra agents` and the application's settings page.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/agents/agent.h"
#include "core/base/result.h"

namespace pivra {

// Every one of the agent's events has one of our entries. An unreadable or
// invalid file gives false.
bool agent_hooks_installed(Agent agent, const std::filesystem::path& settings_path);

// Gemini CLI's own switch: "hooksConfig" or "hooks" holding "enabled": false.
bool gemini_hooks_disabled(const std::filesystem::path& settings_path);

// Replaces our entries with fresh ones and rewrites the file (always, also
// when they were already there). Nothing is written when a check fails.
Result<void> install_agent_hooks(Agent agent, const std::filesystem::path& settings_path,
                                              std::string_view exe, std::uint32_t wait_seconds);

// Removes our entries; the file is rewritten only when some were removed.
// A missing file removes nothing and is not created.
Result<std::size_t> remove_agent_hooks(Agent agent, const std::filesystem::path& settings_path);

// For a copy of Pivra that is installed or uninstalled: our entries that run
// another copy's pivra by its full path are made to run `exe`, or our entries
// that run `exe` are removed (those of other copies stay). The file is
// rewritten only when some changed; a missing file is not created.
Result<std::size_t> repoint_agent_hooks(Agent agent, const std::filesystem::path& settings_path,
                                        std::string_view exe);
Result<std::size_t> remove_agent_hooks_of(Agent agent, const std::filesystem::path& settings_path,
                                          std::string_view exe);

} // namespace pivra

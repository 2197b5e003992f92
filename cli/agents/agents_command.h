#pragma once
// `pivra agents install|remove|status`: set up, remove and report Pivra's
// hook entries in the coding agents' settings files. Nothing here talks to
// the application.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/args/cli_command.h"
#include "core/agents/agent.h"
#include "core/base/result.h"

namespace pivra::cli {

struct AgentTarget {
  std::filesystem::path settings;
  Agent agent;
  bool operator==(const AgentTarget&) const = default;
};

// The files to handle, in order. Without --agent and --settings: Claude Code,
// then Codex CLI and Gemini CLI when their folders exist.
Result<std::vector<AgentTarget>> resolve_agent_targets(const std::optional<std::string>& agent,
                                                       const std::optional<std::string>& settings);

// Each prints its lines on `out` (the development-build note on `err`) and
// returns exit code 0, or the message of the first failure.
Result<std::uint32_t> cli_agents_install(const AgentsInstallArgs& args, std::FILE* out, std::FILE* err);
Result<std::uint32_t> cli_agents_remove(const AgentsRemoveArgs& args, std::FILE* out);
Result<std::uint32_t> cli_agents_status(const AgentsStatusArgs& args, std::FILE* out);

Result<std::uint32_t> cli_agents(const AgentsCommand& command, std::FILE* out, std::FILE* err);

} // namespace pivra::cli

#pragma once
// Where each coding agent keeps its settings on this machine. Values from the
// environment are used as they stand: no expansion, no normalisation, no
// check that the folder exists. An empty variable counts as not set.

#include <filesystem>
#include <optional>

#include "core/agents/agent.h"

namespace pivra {

// USERPROFILE when present in the environment, else HOME; an empty chosen
// value means there is no home folder (an empty USERPROFILE hides HOME).
std::optional<std::filesystem::path> user_home();

// CLAUDE_CONFIG_DIR when set, else ".claude" in the home folder.
std::optional<std::filesystem::path> claude_home();
// CODEX_HOME when set, else ".codex" in the home folder.
std::optional<std::filesystem::path> codex_home();
// ".gemini" inside GEMINI_CLI_HOME when set (it names the folder that holds
// ".gemini"), else ".gemini" in the home folder.
std::optional<std::filesystem::path> gemini_home();

// gemini_home for Gemini CLI, codex_home otherwise (callers ask for those two).
std::optional<std::filesystem::path> agent_home(Agent agent);

// settings.json (Claude Code, Gemini CLI) or hooks.json (Codex CLI) in the
// agent's folder; none when the folder cannot be determined. The file need
// not exist.
std::optional<std::filesystem::path> agent_settings_path(Agent agent);

} // namespace pivra

#pragma once
// Test support, header-only: a home folder of the test's own. HOME points at
// a fresh temporary folder and USERPROFILE and the agents' own variables are
// cleared, so no test reads or writes the real home; all restored at the end.

#include "core/agents/scoped_env.h"
#include "core/testing/temp_folder.h"

namespace pivra {

class AgentHome {
 public:
  AgentHome() {
    env_.unset("USERPROFILE");
    env_.set("HOME", folder_.path().c_str());
    env_.unset("CLAUDE_CONFIG_DIR");
    env_.unset("CODEX_HOME");
    env_.unset("GEMINI_CLI_HOME");
  }

  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TempFolder folder_;
  ScopedEnv env_;
};

} // namespace pivra

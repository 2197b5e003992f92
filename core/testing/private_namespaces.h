#pragma once
// Test support, header-only: whether this machine lets the test make the
// private namespaces it needs. Containers and hardened kernels often refuse
// unprivileged user namespaces, or mounts inside them; a test that needs one
// asks here first and skips with the machine's own words where it is refused.

#include <optional>
#include <string>
#include <vector>

#include "core/testing/child_process.h"

namespace pivra::test {

// Runs `unshare UNSHARE_ARGS...` (with a command to try inside, e.g.
// {"-rm", "mount", "-t", "tmpfs", "tmpfs", "/mnt"}) and gives why it failed,
// or nullopt where the machine allows it.
inline std::optional<std::string> namespace_refusal(const std::vector<std::string>& unshare_args) {
  const ChildProcess::Finished done = run_program("/usr/bin/unshare", unshare_args);
  if (done.exit_code == 0) return std::nullopt;
  std::string reason = done.err.empty() ? "unshare ended with " + std::to_string(done.exit_code) : done.err;
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  return reason;
}

} // namespace pivra::test

#include "cli/agents/hook_command.h"

#include <fmt/format.h>

#include "cli/agents/agent_hook_command.h"
#include "cli/agents/posix_prompt_hooks.h"
#include "core/agents/agent.h"
#include "core/duration/duration.h"
#include "core/text/unicode.h"

namespace pivra::cli {

std::string powershell_hook_script(std::uint64_t threshold_seconds) {
  std::string script;
  script += fmt::format("# Pivra: show long-running commands on the island (threshold {}s)\n", threshold_seconds);
  script += "if (-not $global:__PivraHooked) {\n";
  script += "    $global:__PivraHooked = $true\n";
  script += fmt::format("    $global:__PivraThreshold = {}\n", threshold_seconds);
  script +=
      "    $global:__PivraLastId = (Get-History -Count 1).Id\n"
      "    $global:__PivraPrompt = $function:prompt\n"
      "    function global:prompt {\n"
      "        $ok = $?\n"
      "        $h = Get-History -Count 1\n"
      "        if ($h -and $h.Id -ne $global:__PivraLastId) {\n"
      "            $global:__PivraLastId = $h.Id\n"
      "            $secs = ($h.EndExecutionTime - $h.StartExecutionTime).TotalSeconds\n"
      "            if ($secs -ge $global:__PivraThreshold) {\n"
      "                $cmd = $h.CommandLine\n"
      "                if ($cmd.Length -gt 60) { $cmd = $cmd.Substring(0, 59) + [char]0x2026 }\n"
      "                $state = if ($ok) { 'success' } else { 'error' }\n"
      "                $verb = if ($ok) { 'Finished' } else { 'Failed' }\n"
      "                $took = if ($secs -ge 60) { '{0}m {1:00}s' -f [int][Math]::Floor($secs / 60), [int]($secs % 60) "
      "} else { '{0}s' -f [int]$secs }\n"
      "                pivra push $cmd --source terminal --icon builtin:terminal --state $state -s \"$verb in $took\" "
      "--ttl 15s *> $null\n"
      "            }\n"
      "        }\n"
      "        & $global:__PivraPrompt\n"
      "    }\n"
      "}\n";
  return script;
}

std::string unsupported_shell_message(std::string_view shell) {
  return fmt::format("unsupported shell '{}' (supported: bash, zsh, powershell)", shell);
}

Result<std::uint32_t> cli_hook(const Hook& args, std::FILE* out) {
  if (parse_agent_name(args.shell)) {
    cli_agent_hook(args.shell, args.payload, args.wait);
    return 0u;
  }
  auto threshold = parse_duration(args.threshold);
  if (!threshold) return threshold.take_error();
  const std::uint64_t seconds = std::max<std::uint64_t>(*threshold / 1000, 1);

  // ASCII lower-casing: no other character lower-cases into a shell's name,
  // and the tool stays free of ICU.
  const std::string shell = ascii_lower(args.shell);
  std::string script;
  if (shell == "powershell" || shell == "pwsh") {
    script = powershell_hook_script(seconds);
  } else if (shell == "bash") {
    script = bash_hook_script(seconds);
  } else if (shell == "zsh") {
    script = zsh_hook_script(seconds);
  } else {
    return Error{unsupported_shell_message(shell)};
  }
  std::fwrite(script.data(), 1, script.size(), out);
  std::fflush(out);
  return 0u;
}

} // namespace pivra::cli

/*
 * Answers the hook command in one of two ways: an agent's name hands over to the agent hook, and a
 * shell's name prints a script for that shell to load. The script holds the threshold in whole
 * seconds and the command line that runs push, both fixed when it is printed. If pivra moves
 * later, the script has to be printed again.
 */
#include "cli/agents/hook_command.h"

#include <fmt/format.h>

#include "cli/agents/agent_hook_command.h"
#include "cli/agents/posix_prompt_hooks.h"
#include "cli/agents/this_program.h"
#include "cli/args/value_parsers.h"
#include "core/agents/hook_entries.h"
#include "core/agents/agent.h"
#include "core/duration/duration.h"
#include "core/text/unicode.h"

namespace pivra::cli {

namespace {

// The words that run `pivra push` from a shell: this program by its absolute
// path, quoted, so the integration works without pivra on PATH; the bare name
// only when the path cannot be known or quoted.
std::string posix_push_command() {
  if (auto path = this_program_path()) {
    const std::string push = "push";
    if (auto line = hook_command_line(*path, std::span<const std::string>(&push, 1))) return *line;
  }
  return "pivra push";
}

// PowerShell's single quotes hold everything but "'", written twice.
std::string powershell_push_command() {
  auto path = this_program_path();
  if (!path) return "pivra push";
  // The & is needed because PowerShell takes a quoted string alone as a value, not a command. A
  // path /it's/pivra becomes & '/it''s/pivra' push.
  std::string quoted = "& '";
  for (char c : *path) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "' push";
}

} // namespace

std::string powershell_hook_script(std::uint64_t threshold_seconds) {
  std::string script;
  script += fmt::format("# Pivra: show long-running commands on the island (threshold {}s)\n", threshold_seconds);
  // Without this guard, loading the script twice would save our own prompt as the previous one,
  // and it would then call itself without end.
  script += "if (-not $global:__PivraHooked) {\n";
  script += "    $global:__PivraHooked = $true\n";
  script += fmt::format("    $global:__PivraThreshold = {}\n", threshold_seconds);
  // $? is read first because the next statement overwrites it. Comparing history ids keeps an
  // empty Enter from reporting the same command again, and the id taken at load leaves out earlier
  // commands. A command over 60 characters is cut to 59 plus an ellipsis; 125 seconds read as "2m
  // 05s".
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
      "                " + powershell_push_command() +
      " $cmd --source terminal --icon builtin:terminal --state $state -s \"$verb in $took\" *> $null\n"
      "            }\n"
      "        }\n"
      "        & $global:__PivraPrompt\n"
      "    }\n"
      "}\n";
  return script;
}

Result<std::uint32_t> cli_hook(const Hook& args, std::FILE* out) {
  // Tested before the threshold is parsed, so a threshold plays no part when an agent is named.
  if (parse_agent_name(args.shell)) {
    cli_agent_hook(args.shell, args.payload, args.wait);
    return 0u;
  }
  auto threshold = parse_duration(args.threshold);
  if (!threshold) return threshold.take_error();
  // Milliseconds to whole seconds, rounded down but at least 1: 1500 gives 1, and 500 would give 0
  // and is raised to 1.
  const std::uint64_t seconds = std::max<std::uint64_t>(*threshold / 1000, 1);

  // The last branch below relies on this check: what passes and is neither PowerShell nor bash
  // gets the zsh script.
  if (Status known = check_shell_arg(args.shell); !known) return known.take_error();
  // ASCII lower-casing: no other character lower-cases into a shell's name,
  // and the tool stays free of ICU.
  const std::string shell = ascii_lower(args.shell);
  std::string script;
  if (shell == "powershell" || shell == "pwsh") {
    script = powershell_hook_script(seconds);
  } else if (shell == "bash") {
    script = bash_hook_script(seconds, posix_push_command());
  } else {
    script = zsh_hook_script(seconds, posix_push_command());
  }
  std::fwrite(script.data(), 1, script.size(), out);
  std::fflush(out);
  return 0u;
}

} // namespace pivra::cli

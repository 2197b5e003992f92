#pragma once
// The prompt integrations of bash and zsh that `pivra hook bash` and
// `pivra hook zsh` print, to be evaluated once per shell session
// (`eval "$(pivra hook bash)"` in ~/.bashrc). They behave as the PowerShell
// one: a command line that ran at least the threshold is pushed to the
// island as a short-lived card; commands that ran before the integration are
// never reported, and evaluating it again changes nothing.
//
// bash: PS0 stamps each command line as it starts, a DEBUG trap keeps the
// first simple command as the title of a line that history did not keep
// (HISTCONTROL), and the first entry of PROMPT_COMMAND reports; the user's
// PROMPT_COMMAND (string or array), DEBUG trap and PS0 keep working.
// zsh: one function in front of preexec_functions and precmd_functions.

#include <cstdint>
#include <string>
#include <string_view>

namespace pivra::cli {

// `push_command` is the shell words that run `pivra push`, e.g.
// "'/usr/local/bin/pivra' push": the program by the path it was made with.
std::string bash_hook_script(std::uint64_t threshold_seconds, std::string_view push_command);
std::string zsh_hook_script(std::uint64_t threshold_seconds, std::string_view push_command);

} // namespace pivra::cli

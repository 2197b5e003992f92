#pragma once
// The command of `pivra run`, started as if the user had typed it: the first
// word is the program, looked up on PATH, and every other word one argument,
// never through a shell. It inherits the standard streams, the environment,
// the working folder and the process group, so a terminal's Ctrl+C reaches
// it directly.
//
//   const sigset_t given = given_ignored_signals();  // before anything else
//   ...
//   ignore_terminal_interrupts();
//   ChildEnd end = run_child(words, given);

#include <signal.h>

#include <string>
#include <vector>

#include "cli/commands/run_card.h"

namespace pivra::cli {

// The signals this process was started with set to ignore, taken before it
// changes any disposition of its own (the HTTP client ignores SIGPIPE).
sigset_t given_ignored_signals();

// From here on SIGINT and SIGQUIT leave this process running: the child,
// in the same process group, gets them and decides for itself.
void ignore_terminal_interrupts();

// Starts `words` with every signal at its default but those in `given` (an
// ignored one stays ignored across exec, as it would for a direct start)
// and waits for its end: the exit code, 128 + N after signal N, or the
// system's words for the failed start or wait ("No such file or directory"),
// which the card and the terminal both show.
ChildEnd run_child(const std::vector<std::string>& words, const sigset_t& given);

} // namespace pivra::cli

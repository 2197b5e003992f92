#include "cli/commands/run_child.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "core/base/os_error.h"

extern char** environ;

namespace pivra::cli {
namespace {

void set_disposition(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
}

ChildEnd wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return os_error_words(errno);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

} // namespace

sigset_t given_ignored_signals() {
  sigset_t ignored;
  sigemptyset(&ignored);
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action {};
    if (::sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) sigaddset(&ignored, sig);
  }
  return ignored;
}

void ignore_terminal_interrupts() {
  set_disposition(SIGINT, SIG_IGN);
  set_disposition(SIGQUIT, SIG_IGN);
}

ChildEnd run_child(const std::vector<std::string>& words, const sigset_t& given) {
  if (words.empty()) return os_error_words(ENOENT);
  // Children of a process that ignores SIGCHLD are reaped by the system and
  // their end could not be read; the child gets the default too.
  set_disposition(SIGCHLD, SIG_DFL);

  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  sigset_t to_default;
  sigfillset(&to_default);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&given, sig) == 1) sigdelset(&to_default, sig);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigdefault(&attributes, &to_default);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  // A failed exec (no such program, a folder, no execute permission, too
  // long an argument list, a file that is no program) comes back as the
  // spawn's own error; nothing is tried a second time through a shell.
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return os_error_words(failed);
  return wait_for(pid);
}

} // namespace pivra::cli

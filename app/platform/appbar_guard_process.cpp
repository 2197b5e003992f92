/*
 * Starts a second copy of the running program as the guard, ends it, and lets the guard wait for
 * the application. The guard learns from its arguments which process to watch and which window it
 * is for. The process id returned by the start is what the stop needs to kill and reap it.
 */
#include "app/platform/appbar_guard_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace pivra {

std::optional<int> start_guard_process(AppbarWindowId window) {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  // The first argument is just the shown name; the spawn below uses /proc/self/exe, so a failed
  // read of the link does not prevent the start.
  std::vector<std::string> args{error ? std::string("pivra_app") : program.string(), "--appbar-guard",
                                std::to_string(::getpid()), std::to_string(static_cast<std::int64_t>(window))};
  // Points into the strings of args, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&files);
  posix_spawnattr_init(&attributes);
  for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&files, stream, "/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  posix_spawn_file_actions_addclosefrom_np(&files, 3);
  sigset_t none;
  sigemptyset(&none);
  // Handlers do not survive exec, but ignored signals would.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  // Without these flags the group, mask and signal defaults set above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  int failed = posix_spawn(&pid, "/proc/self/exe", &files, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return std::nullopt;
  return static_cast<int>(pid);
}

void stop_guard_process(int pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void wait_for_process_end(std::uint32_t pid) {
  // Larger values would turn negative as a pid_t.
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT32_MAX)) return;
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (fd < 0) return;
  // The descriptor becomes readable when the process ends, and unlike waitpid this works for a
  // process that is not a child.
  pollfd watch{fd, POLLIN, 0};
  while (::poll(&watch, 1, -1) < 0 && errno == EINTR) {
  }
  ::close(fd);
}

} // namespace pivra

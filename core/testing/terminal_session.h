#pragma once
// Test support, header-only: a program (an interactive shell) on a pseudo
// terminal of its own, as a terminal emulator runs it. The test types lines
// and waits for what the program shows. Nothing here is linked into a program.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/testing/child_process.h"

namespace pivra::test {

class TerminalSession {
 public:
  TerminalSession(const std::string& path, const std::vector<std::string>& args, const EnvChanges& env) {
    std::vector<std::string> env_text = child_environment(env);
    std::vector<char*> envp = exec_vector(env_text);
    std::vector<std::string> argv_text{path};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv = exec_vector(argv_text);
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 200;
    pid_ = ::forkpty(&terminal_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
      for (int sig : {SIGINT, SIGQUIT, SIGPIPE}) ::signal(sig, SIG_DFL);
      ::execve(path.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
  }

  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  ~TerminalSession() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(terminal_);
  }

  void type_line(std::string_view line) {
    std::string text(line);
    text += '\n';
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(terminal_, text.data() + done, text.size() - done);
      if (n <= 0) throw std::runtime_error("the terminal is closed");
      done += static_cast<std::size_t>(n);
    }
  }

  // Waits until `text` has been shown `count` times in all; false when the
  // program ends or `limit` passes first.
  bool wait_for(std::string_view text, std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (occurrences(text) < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !pump(left)) return false;
    }
    return true;
  }

  std::size_t occurrences(std::string_view text) const {
    std::size_t found = 0;
    for (std::size_t at = shown_.find(text); at != std::string::npos; at = shown_.find(text, at + text.size())) ++found;
    return found;
  }

  // Everything the program has shown so far.
  const std::string& shown() const { return shown_; }

 private:
  bool pump(std::chrono::milliseconds limit) {
    pollfd fd{terminal_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(limit.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(terminal_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO once the program has ended
    shown_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int terminal_ = -1;
  std::string shown_;
};

} // namespace pivra::test

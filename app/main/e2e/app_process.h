#pragma once
// Test support for the whole-program tests: pivra_app (or pivra) started in a
// process group of its own that is killed when the test ends, on every path,
// with standard input to write page scripts to and the merged output to wait
// on; the program also dies with the test process if that is killed first.
//
// Pages are driven through their own bridge: with PIVRA_TEST_PAGE_SCRIPTS set
// the application runs each line "<window> <script>" of its standard input in
// that window's page. A page reports what it saw by calling a command named
// "e2e <text>", which the table does not know; the shell's trace
// (PIVRA_TRACE) writes every call's name, refusals included.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra::e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using TempDir = TempFolder;

class AppProcess {
 public:
  explicit AppProcess(const std::map<std::string, std::string>& env,
                      std::vector<std::string> argv = {PIVRA_APP_EXE}) {
    int pipe_fds[2];
    int in_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    if (pipe2(in_fds, O_CLOEXEC) != 0) return;
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      dup2(in_fds[0], STDIN_FILENO);
      dup2(pipe_fds[1], STDOUT_FILENO);
      dup2(pipe_fds[1], STDERR_FILENO);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> args;
      for (std::string& arg : argv) args.push_back(arg.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    if (pid_ > 0) setpgid(pid_, pid_);  // also here, so the group exists before either side goes on
    close(pipe_fds[1]);
    close(in_fds[0]);
    out_fd_ = pipe_fds[0];
    in_fd_ = in_fds[1];
  }

  ~AppProcess() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      if (!exit_code_) waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) close(out_fd_);
    if (in_fd_ >= 0) close(in_fd_);
  }

  // One line to the program's standard input.
  void send_line(const std::string& line) {
    std::string text = line + "\n";
    ASSERT_EQ(write(in_fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  bool started() const { return pid_ > 0 && out_fd_ >= 0; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

  // Reads output until it holds `text` or the time is up.
  bool wait_for_output(const std::string& text, std::chrono::seconds limit) {
    auto deadline = Clock::now() + limit;
    while (output_.find(text) == std::string::npos) {
      if (!read_some(deadline)) return false;
    }
    return true;
  }

  // Reads output until `text` occurs `count` times or the time is up.
  bool wait_for_count(const std::string& text, std::size_t count, std::chrono::seconds limit) {
    auto deadline = Clock::now() + limit;
    while (occurrences(text) < count) {
      if (!read_some(deadline)) return false;
    }
    return true;
  }

  std::size_t occurrences(const std::string& text) const {
    std::size_t n = 0;
    for (std::size_t at = output_.find(text); at != std::string::npos; at = output_.find(text, at + text.size())) ++n;
    return n;
  }

  std::optional<int> wait_for_exit(std::chrono::seconds limit) {
    auto deadline = Clock::now() + limit;
    while (!exit_code_) {
      int status = 0;
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        take_what_is_left();
        break;
      }
      if (Clock::now() >= deadline) return std::nullopt;
      read_some(Clock::now() + 50ms);
    }
    return exit_code_;
  }

  bool running() {
    if (exit_code_) return false;
    int status = 0;
    return waitpid(pid_, &status, WNOHANG) == 0;
  }

 private:
  // What the program wrote just before it ended can still sit in the pipe
  // when waitpid reports the end; it is all there, so nothing is waited for.
  void take_what_is_left() {
    for (;;) {
      pollfd fd{out_fd_, POLLIN, 0};
      if (poll(&fd, 1, 0) <= 0) return;
      char buffer[4096];
      const ssize_t got = read(out_fd_, buffer, sizeof(buffer));
      if (got <= 0) return;
      output_.append(buffer, static_cast<std::size_t>(got));
    }
  }

  bool read_some(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{out_fd_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[4096];
    ssize_t got = read(out_fd_, buffer, sizeof(buffer));
    if (got <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int in_fd_ = -1;
  std::string output_;
  std::optional<int> exit_code_;
};

// Defines report(text) in a page: a call of the unknown command "e2e <text>".
const std::string kReport =
    "const report = (text) => window.__PIVRA__.invoke('e2e ' + text).catch(() => {}); ";

// Runs `script` in the page of `window`, in a block of its own, with
// `report` defined for it.
inline void run_in_page(AppProcess& app, const std::string& window, const std::string& script) {
  app.send_line(window + " { " + kReport + script + " }");
}

// A new number for telling a page's reports apart.
inline std::string next_report_id() {
  static int reports = 0;
  return std::to_string(++reports);
}

// The text that a page expression gives, once the page has reported it;
// "(no answer)" when it does not within a minute.
inline std::string ask_page(AppProcess& app, const std::string& window, const std::string& expression) {
  const std::string id = next_report_id();
  run_in_page(app, window, "report('answer [' + (" + expression + ") + '] for " + id + "')");
  const std::string end = "] for " + id + " from " + window;
  if (!app.wait_for_output(end, 60s)) return "(no answer)";
  const std::string& output = app.output();
  const std::size_t to = output.find(end);
  const std::size_t from = output.rfind("command e2e answer [", to) + std::string("command e2e answer [").size();
  return output.substr(from, to - from);
}

// Without a session bus address the desktop libraries launch a bus of their
// own that outlives the application; every started application gets this
// test program's private bus instead (a test may name another).
inline const test::MessageBus& e2e_session_bus() {
  static test::MessageBus bus;
  return bus;
}

std::map<std::string, std::string> app_env(const TempDir& data, const TempDir& runtime) {
  chmod(runtime.path().c_str(), 0700);
  return {
      {"PIVRA_DATA_DIR", data.path().string()},
      {"XDG_RUNTIME_DIR", runtime.path().string()},
      {"PIVRA_TRACE", "1"},
      {"PIVRA_TEST_PAGE_SCRIPTS", "1"},
      {"DBUS_SESSION_BUS_ADDRESS", e2e_session_bus().address()},
      // Never the machine's own system bus; tests that want one start it.
      {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (runtime.path() / "no-system-bus").string()},
      // Nor its batteries: no power supplies unless a test makes some.
      {"PIVRA_TEST_SYS_ROOT", (runtime.path() / "no-sys").string()},
  };
}

// What the running application wrote to api.json.
struct ApiFile {
  int port = 0;
  std::string token;
  int pid = 0;
};

inline std::optional<ApiFile> read_api_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string json = text.str();
  std::smatch port, token, pid;
  if (!std::regex_search(json, port, std::regex(R"re("port": (\d+))re")) ||
      !std::regex_search(json, token, std::regex(R"re("token": "([0-9a-f]{64})")re")) ||
      !std::regex_search(json, pid, std::regex(R"re("pid": (\d+))re"))) {
    return std::nullopt;
  }
  return ApiFile{std::stoi(port[1]), token[1], std::stoi(pid[1])};
}

} // namespace pivra::e2e

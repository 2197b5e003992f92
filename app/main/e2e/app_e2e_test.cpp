// pivra_app as a whole, on a virtual display (the test runs under xvfb-run):
// the island page loads from the embedded map, the page's native command is
// answered, and a second start hands over to the first and exits with 0.
//
// Every process started here runs in a process group of its own that is
// killed when the test ends, on every path; the program also dies with the
// test process if that is killed first.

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
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pivra {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pivra-e2e-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class AppProcess {
 public:
  explicit AppProcess(const std::map<std::string, std::string>& env) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      dup2(pipe_fds[1], STDOUT_FILENO);
      dup2(pipe_fds[1], STDERR_FILENO);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      execl(PIVRA_APP_EXE, PIVRA_APP_EXE, static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ > 0) setpgid(pid_, pid_);  // also here, so the group exists before either side goes on
    close(pipe_fds[1]);
    out_fd_ = pipe_fds[0];
  }

  ~AppProcess() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      if (!exit_code_) waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) close(out_fd_);
  }

  bool started() const { return pid_ > 0 && out_fd_ >= 0; }
  const std::string& output() const { return output_; }

  // Reads output until it holds `text` or the time is up.
  bool wait_for_output(const std::string& text, std::chrono::seconds limit) {
    auto deadline = Clock::now() + limit;
    while (output_.find(text) == std::string::npos) {
      if (!read_some(deadline)) return false;
    }
    return true;
  }

  std::optional<int> wait_for_exit(std::chrono::seconds limit) {
    auto deadline = Clock::now() + limit;
    while (!exit_code_) {
      int status = 0;
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
  std::string output_;
  std::optional<int> exit_code_;
};

TEST(PivraApp, IslandLoadsAnswersItsCommandAndASecondStartHandsOver) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  TempDir data;
  TempDir runtime;
  chmod(runtime.path().c_str(), 0700);
  const std::map<std::string, std::string> env = {
      {"PIVRA_DATA_DIR", data.path().string()},
      {"XDG_RUNTIME_DIR", runtime.path().string()},
      {"PIVRA_TRACE", "1"},
  };

  AppProcess first(env);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(first.wait_for_output("[pivra] page ready: island\n", 90s)) << first.output();
  ASSERT_TRUE(first.wait_for_output("[pivra] command get_settings from island: replied\n", 30s)) << first.output();
  EXPECT_EQ(first.output().find("refused navigation"), std::string::npos) << first.output();

  AppProcess second(env);
  ASSERT_TRUE(second.started());
  std::optional<int> code = second.wait_for_exit(30s);
  ASSERT_TRUE(code.has_value()) << second.output();
  EXPECT_EQ(*code, 0) << second.output();
  EXPECT_EQ(second.output().find("page ready"), std::string::npos) << second.output();

  EXPECT_TRUE(first.wait_for_output("[pivra] second start\n", 10s)) << first.output();
  EXPECT_TRUE(first.running());
}

} // namespace
} // namespace pivra

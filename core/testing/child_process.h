#pragma once
// Test support, header-only: a program started with pipes on its three
// standard streams and an environment derived from the test's own. Nothing
// here is linked into a program.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace pivra::test {

// Changes to the inherited environment: a value sets, nullopt removes.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// `own` puts the child in a process group of its own, as a terminal starts a
// foreground job: a signal sent to that group (a terminal's Ctrl+C) reaches
// the child and what it starts, never the test.
enum class ProcessGroup { shared, own };

// The "NAME=value" texts of a child's environment: the test's own with
// `changes` applied. Hermetic by default: the endpoint of the local API comes
// only from what a test sets.
inline std::vector<std::string> child_environment(const EnvChanges& changes) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const char* name : {"PIVRA_URL", "PIVRA_TOKEN", "PIVRA_DATA_DIR", "APPDATA"}) vars.erase(name);
  for (const auto& [name, value] : changes) {
    if (value) {
      vars[name] = *value;
    } else {
      vars.erase(name);
    }
  }
  std::vector<std::string> env_text;
  for (const auto& [name, value] : vars) env_text.push_back(name + "=" + value);
  return env_text;
}

// Pointers into `texts` ending with a null pointer, as execve takes them.
inline std::vector<char*> exec_vector(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

class ChildProcess {
 public:
  ChildProcess(const std::string& path, const std::vector<std::string>& args, const EnvChanges& env,
               ProcessGroup group = ProcessGroup::shared) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> env_text = child_environment(env);
    std::vector<char*> envp = exec_vector(env_text);
    std::vector<std::string> argv_text{path};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv = exec_vector(argv_text);

    started_ = std::chrono::steady_clock::now();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // Also here, so the group exists before either side goes on.
    if (pid_ > 0 && group == ProcessGroup::own) ::setpgid(pid_, pid_);
    kill_target_ = group == ProcessGroup::own ? -pid_ : pid_;
    if (pid_ == 0) {
      if (group == ProcessGroup::own) ::setpgid(0, 0);
      // Children start with the dispositions a terminal gives, whatever the
      // test process ignores for itself.
      for (int sig : {SIGINT, SIGQUIT, SIGPIPE}) ::signal(sig, SIG_DFL);
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::execve(path.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  ~ChildProcess() {
    if (kill_target_ < -1) ::kill(kill_target_, SIGKILL);  // whatever the group still runs
    if (pid_ > 0 && !exit_code_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    for (int fd : {in_, out_, err_}) {
      if (fd >= 0) ::close(fd);
    }
  }

  pid_t pid() const { return pid_; }

  // A child that ends without reading its input leaves the rest unwritten
  // (the write fails with EPIPE instead of killing the test with SIGPIPE).
  void write_stdin(const std::string& text) {
    static const bool ignored = [] {
      ::signal(SIGPIPE, SIG_IGN);
      return true;
    }();
    (void)ignored;
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  void close_stdin() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }

  // The next line of standard output (without "\n"), or nothing when the
  // output ends or `limit` passes first.
  std::optional<std::string> read_stdout_line(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto feed = out_text_.find('\n', out_taken_);
      if (feed != std::string::npos) {
        std::string line = out_text_.substr(out_taken_, feed - out_taken_);
        out_taken_ = feed + 1;
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !pump(left)) return std::nullopt;
    }
  }

  // Whether the process has ended (without waiting).
  bool has_ended() {
    if (exit_code_) return true;
    return reap(WNOHANG);
  }

  struct Finished {
    int exit_code = -1;  // 128 + signal when killed
    std::string out;     // standard output not yet taken by read_stdout_line
    std::string err;
    double seconds = 0;
    long max_rss_kib = 0;  // the most memory the process held at once
  };

  // Waits for the end of both outputs and of the process (killed after `limit`).
  Finished finish(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    close_stdin();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (out_ >= 0 || err_ >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        ::kill(kill_target_, SIGKILL);
        break;
      }
      pump(left);
    }
    if (!exit_code_) reap(0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    return Finished{*exit_code_, out_text_.substr(out_taken_), err_text_, seconds, max_rss_kib_};
  }

  void terminate() { ::kill(pid_, SIGTERM); }

 private:
  // Collects the exit status and the peak memory; false while it still runs.
  bool reap(int options) {
    int status = 0;
    rusage usage{};
    if (::wait4(pid_, &status, options, &usage) != pid_) return false;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    max_rss_kib_ = usage.ru_maxrss;
    return true;
  }

  // Reads what is available on either output; false when both are closed
  // or nothing came within `limit`.
  bool pump(std::chrono::milliseconds limit) {
    pollfd fds[2];
    nfds_t count = 0;
    if (out_ >= 0) fds[count++] = {out_, POLLIN, 0};
    if (err_ >= 0) fds[count++] = {err_, POLLIN, 0};
    if (count == 0) return false;
    const int ready = ::poll(fds, count, static_cast<int>(limit.count()));
    if (ready <= 0) return false;
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      const bool is_out = fds[i].fd == out_;
      if (n <= 0) {
        ::close(fds[i].fd);
        (is_out ? out_ : err_) = -1;
      } else {
        (is_out ? out_text_ : err_text_).append(buffer, static_cast<std::size_t>(n));
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  pid_t kill_target_ = -1;  // the process, or its group when it has its own
  int in_ = -1, out_ = -1, err_ = -1;
  std::string out_text_, err_text_;
  std::size_t out_taken_ = 0;
  std::optional<int> exit_code_;
  long max_rss_kib_ = 0;
  std::chrono::steady_clock::time_point started_;
};

// Runs a program to its end with `input` on standard input.
inline ChildProcess::Finished run_program(const std::string& path, const std::vector<std::string>& args,
                                          const EnvChanges& env = {}, const std::string& input = "") {
  ChildProcess child(path, args, env);
  child.write_stdin(input);
  return child.finish();
}

} // namespace pivra::test

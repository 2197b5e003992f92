#pragma once
// Test support: running programs with pipes on all three standard streams,
// and the API test host (pivra_test_host) as a child process. Header-only,
// for test programs; nothing here is linked into the tool.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/child_process.h"

namespace pivra::test {

inline std::string binary_dir() {
  const char* dir = std::getenv("PIVRA_BINARY_DIR");
#ifdef PIVRA_BINARY_DIR
  if (dir == nullptr) dir = PIVRA_BINARY_DIR;
#endif
  return dir == nullptr ? std::string(".") : std::string(dir);
}
inline std::string pivra_path() { return binary_dir() + "/cli/pivra"; }
inline std::string test_host_path() { return binary_dir() + "/app/test_host/pivra_test_host"; }

// pivra_test_host on a free loopback port, with a fresh data folder of its
// own (removed at the end) or in the test's `data_dir` (left in place).
class TestHost {
 public:
  explicit TestHost(std::vector<std::string> args = {}, std::optional<std::string> data_dir = std::nullopt)
      : process_(test_host_path(), args, {{"PIVRA_DATA_DIR", data_dir}}), owns_data_dir_(!data_dir) {
    const auto first = process_.read_stdout_line(std::chrono::seconds(20));
    if (!first || first->rfind("http://", 0) != 0) throw std::runtime_error("test host did not start");
    const auto space = first->find(' ');
    url_ = first->substr(0, space);
    data_dir_ = first->substr(space + 1);
    port_ = static_cast<std::uint16_t>(std::stoi(url_.substr(url_.rfind(':') + 1)));
  }

  ~TestHost() {
    if (!stopped_) stop();
    std::error_code ignored;
    if (owns_data_dir_ && !data_dir_.empty()) std::filesystem::remove_all(data_dir_, ignored);
  }

  const std::string& url() const { return url_; }
  const std::string& data_dir() const { return data_dir_; }
  std::uint16_t port() const { return port_; }

  // One command of the host's protocol; gives its reply line.
  std::string command(const std::string& line) {
    process_.write_stdin(line + "\n");
    return process_.read_stdout_line().value_or("(no reply)");
  }

  void stop() {
    if (stopped_) return;
    stopped_ = true;
    process_.write_stdin("stop\n");
    process_.finish();
  }

  // To stop and continue the host (SIGSTOP, SIGCONT) as a hung Pivra.
  pid_t pid() const { return process_.pid(); }

  // The environment that points a client at this host through api.json.
  EnvChanges env() const { return {{"PIVRA_DATA_DIR", data_dir_}}; }

 private:
  ChildProcess process_;
  std::string url_;
  std::string data_dir_;
  std::uint16_t port_ = 0;
  bool owns_data_dir_ = true;
  bool stopped_ = false;
};

// The command-line tool run against a host, to its end.
inline ChildProcess::Finished run_pivra(const TestHost& host, const std::vector<std::string>& args) {
  return run_program(pivra_path(), args, host.env());
}

// A loopback listener that never accepts: after its small queue fills up the
// system drops further connection attempts, so they can only time out.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 0);
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  ~SilentListener() {
    for (int fd : fillers_) ::close(fd);
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }
  // Connections that sit in the queue unanswered.
  void fill_queue() {
    for (int i = 0; i < 4; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(port_);
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      fillers_.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::vector<int> fillers_;
};

// A loopback HTTP server that answers every connection with the same bytes
// once it has read the request head, then closes the connection. With
// `repeated`, that piece follows the response again and again until the
// client stops reading (or 512 MiB went out: the server stops by itself).
class ScriptedServer {
 public:
  explicit ScriptedServer(std::string response, std::string repeated = {})
      : response_(std::move(response)), repeated_(std::move(repeated)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0) {
      throw std::runtime_error("listen failed");
    }
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;
  ~ScriptedServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void serve() {
    for (;;) {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      std::string head;
      char buffer[1024];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::read(connection, buffer, sizeof buffer);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
      }
      bool open = send_all(connection, response_);
      constexpr std::size_t kMaxRepeatedBytes = 512u * 1024 * 1024;
      for (std::size_t sent = 0; open && !repeated_.empty() && sent < kMaxRepeatedBytes; sent += repeated_.size()) {
        open = send_all(connection, repeated_);
      }
      ::shutdown(connection, SHUT_WR);
      while (::read(connection, buffer, sizeof buffer) > 0) {
      }
      ::close(connection);
    }
  }

  static bool send_all(int connection, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(connection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  std::string response_;
  std::string repeated_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// An event-stream reply in chunked framing, one chunk per piece; without
// the last chunk when `complete` is false.
inline std::string chunked_event_stream(const std::vector<std::string>& pieces, bool complete = true) {
  std::string out =
      "HTTP/1.1 200 OK\r\ncontent-type: text/event-stream\r\ncache-control: no-cache\r\n"
      "transfer-encoding: chunked\r\n\r\n";
  char size[32];
  for (const auto& piece : pieces) {
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    out += size;
    out += piece;
    out += "\r\n";
  }
  if (complete) out += "0\r\n\r\n";
  return out;
}

} // namespace pivra::test

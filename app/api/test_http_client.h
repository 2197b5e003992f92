#pragma once
// A small blocking HTTP/1.1 client over plain sockets for the API's tests:
// it sends exactly the bytes a test writes, so malformed and unusual requests
// can be tried, and reads answers and event streams byte for byte.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pivra::test {

struct HttpAnswer {
  int status = 0;
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::optional<std::string> header(const std::string& name) const {
    auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
  }
};

class TestConnection {
 public:
  // `receive_buffer`: when not 0, the socket's receive buffer in bytes, set
  // before connecting (a small one makes a client that does not read stall
  // the server's writes soon).
  explicit TestConnection(std::uint16_t port, int receive_buffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receive_buffer > 0) {
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
    int one = 1;
    if (fd_ >= 0) ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  TestConnection(const TestConnection&) = delete;
  TestConnection& operator=(const TestConnection&) = delete;
  TestConnection(TestConnection&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), pending_(std::move(other.pending_)) {}
  ~TestConnection() { close(); }

  bool connected() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Stops sending; the server sees the end of the request stream.
  void shutdown_send() { ::shutdown(fd_, SHUT_WR); }

  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Reads until `pattern` has arrived (kept in the buffer) or the time runs
  // out; gives everything read so far and whether the pattern came.
  bool read_until(std::string_view pattern, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pending_.find(pattern) == std::string::npos) {
      if (!read_some(deadline)) return false;
    }
    return true;
  }

  // Reads whatever arrives before the time runs out (or the peer closes).
  void read_for(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (read_some(deadline)) {
    }
  }

  // True when the peer closed the connection within the time limit.
  bool wait_for_close(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!closed_) {
      if (!read_some(deadline)) break;
    }
    return closed_;
  }

  std::string& buffer() { return pending_; }

  // Takes and removes the first `n` buffered bytes.
  std::string take(std::size_t n) {
    std::string head = pending_.substr(0, n);
    pending_.erase(0, n);
    return head;
  }

  // One whole answer (Content-Length, chunked, or until close); nothing when
  // it does not arrive in time. With `head` no body is read.
  std::optional<HttpAnswer> read_answer(std::chrono::milliseconds limit = std::chrono::seconds(10),
                                        bool head = false) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pending_.find("\r\n\r\n") == std::string::npos) {
      if (!read_some(deadline)) return std::nullopt;
    }
    const std::size_t header_end = pending_.find("\r\n\r\n");
    HttpAnswer answer;
    std::string_view head_text(pending_.data(), header_end);
    const std::size_t line_end = head_text.find("\r\n");
    const std::string_view status_line = head_text.substr(0, line_end);
    answer.status = std::stoi(std::string(status_line.substr(9, 3)));
    std::string_view rest =
        line_end == std::string_view::npos ? std::string_view() : head_text.substr(line_end + 2);
    while (!rest.empty()) {
      const std::size_t end = rest.find("\r\n");
      const std::string_view line = rest.substr(0, end);
      const std::size_t colon = line.find(':');
      std::string name(line.substr(0, colon));
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      answer.headers.emplace(std::move(name), std::string(value));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 2);
    }
    pending_.erase(0, header_end + 4);
    if (head || answer.status == 204 || answer.status == 304) return answer;
    if (auto length = answer.header("content-length")) {
      const std::size_t n = std::stoul(*length);
      while (pending_.size() < n) {
        if (!read_some(deadline)) return std::nullopt;
      }
      answer.body = take(n);
    } else if (answer.header("transfer-encoding") == "chunked") {
      for (;;) {
        while (pending_.find("\r\n") == std::string::npos) {
          if (!read_some(deadline)) return std::nullopt;
        }
        const std::size_t n = std::stoul(pending_.substr(0, pending_.find("\r\n")), nullptr, 16);
        const std::size_t need = pending_.find("\r\n") + 2 + n + 2;
        while (pending_.size() < need) {
          if (!read_some(deadline)) return std::nullopt;
        }
        answer.body += pending_.substr(pending_.find("\r\n") + 2, n);
        pending_.erase(0, need);
        if (n == 0) break;
      }
    } else {
      while (read_some(deadline)) {
      }
      answer.body = std::move(pending_);
      pending_.clear();
    }
    return answer;
  }

  // Sends a request and reads its answer.
  std::optional<HttpAnswer> exchange(std::string_view request,
                                     std::chrono::milliseconds limit = std::chrono::seconds(10),
                                     bool head = false) {
    if (!send(request)) return std::nullopt;
    return read_answer(limit, head);
  }

 // Reads what arrives next into the buffer; false at the deadline or the end.
  bool read_some(std::chrono::steady_clock::time_point deadline) {
    if (fd_ < 0 || closed_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd poller{fd_, POLLIN, 0};
    if (::poll(&poller, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[64 * 1024];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    pending_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

 private:
  int fd_ = -1;
  bool closed_ = false;
  std::string pending_;
};

// Takes the dechunked payload of a chunked event stream out of `raw`, leaving
// an incomplete chunk in place.
inline std::string dechunk(std::string& raw) {
  std::string payload;
  for (;;) {
    const std::size_t line_end = raw.find("\r\n");
    if (line_end == std::string::npos) break;
    const std::size_t n = std::stoul(raw.substr(0, line_end), nullptr, 16);
    if (raw.size() < line_end + 2 + n + 2) break;
    payload += raw.substr(line_end + 2, n);
    raw.erase(0, line_end + 2 + n + 2);
    if (n == 0) break;
  }
  return payload;
}

}  // namespace pivra::test

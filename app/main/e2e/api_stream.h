#pragma once
// Test support for the whole-program tests: the local API's event stream as
// an outside client reads it, raw bytes, and one plain request's answer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace pivra::e2e {

// A client of the local API's event stream, reading raw bytes.
class EventStream {
 public:
  EventStream(int port, const std::string& token) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    std::string request = "GET /v1/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nAuthorization: Bearer " + token + "\r\nAccept: text/event-stream\r\n\r\n";
    connected_ = send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  }
  ~EventStream() {
    if (fd_ >= 0) close(fd_);
  }
  bool connected() const { return connected_; }
  const std::string& received() const { return received_; }

  bool wait_for(const std::string& text, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (received_.find(text) == std::string::npos) {
      if (read_some(deadline) <= 0) return false;
    }
    return true;
  }
  // True when the server closed the stream within the time.
  bool wait_for_close(std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int got = read_some(deadline);
      if (got == 0) return true;
      if (got < 0) return false;
    }
  }

 private:
  // Bytes read; 0 at the end of the stream; -1 on timeout or error.
  int read_some(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return -1;
    pollfd fd{fd_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) <= 0) return -1;
    char buffer[4096];
    ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got < 0) return -1;
    received_.append(buffer, static_cast<std::size_t>(got));
    return static_cast<int>(got);
  }

  int fd_ = -1;
  bool connected_ = false;
  std::string received_;
};

struct HttpAnswer {
  int status = 0;    // 0 when the API could not be reached or did not answer in time
  std::string text;  // head and body
};

// One GET of `path` from the local API with a bearer token, on a connection
// of its own; nothing (status 0) when it is not answered whole within `limit`.
inline HttpAnswer api_get(int port, const std::string& token, const std::string& path,
                          std::chrono::seconds limit = std::chrono::seconds(30)) {
  HttpAnswer answer;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return answer;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nAuthorization: Bearer " + token + "\r\nConnection: close\r\n\r\n";
  bool whole = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      pollfd ready{fd, POLLIN, 0};
      if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) break;
      char buffer[4096];
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) {
        whole = got == 0;
        break;
      }
      answer.text.append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(fd);
  constexpr std::string_view kHead = "HTTP/1.1 ";
  if (!whole || answer.text.compare(0, kHead.size(), kHead) != 0 || answer.text.size() < kHead.size() + 3) {
    return HttpAnswer{};
  }
  answer.status = std::stoi(answer.text.substr(kHead.size(), 3));
  return answer;
}

} // namespace pivra::e2e

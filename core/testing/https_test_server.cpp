#include "core/testing/https_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "core/testing/test_certificates.h"

namespace pivra::test {
namespace {

// Tested before each read, so a head can pass this limit by at most one 4096-byte buffer.
constexpr std::size_t kMaxRequestHead = 64 * 1024;

std::string lower(std::string text) {
  // tolower() is undefined for negative values, which a plain char above 0x7F may be, hence the
  // cast to unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

// A status without an entry still gets a valid status line: 418 becomes "HTTP/1.1 418 Status".
std::string reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Expects the head without its closing blank line. Gives nullopt when the request line lacks two
// spaces; a header line without a colon is skipped.
std::optional<TestRequest> parse_head(std::string_view head) {
  TestRequest request;
  std::size_t line_end = head.find("\r\n");
  std::string_view line = head.substr(0, line_end);
  std::size_t first = line.find(' ');
  std::size_t second = line.find(' ', first == std::string_view::npos ? first : first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
  request.method = std::string(line.substr(0, first));
  // For "GET /v1/latest?x=1 HTTP/1.1" the spaces are at 3 and 18, so the target is the 14
  // characters from position 4.
  request.target = std::string(line.substr(first + 1, second - first - 1));
  // The last header has no "\r\n" behind it, so find() gives npos there and the loop ends after
  // handling that line.
  while (line_end != std::string_view::npos) {
    head.remove_prefix(line_end + 2);
    line_end = head.find("\r\n");
    line = head.substr(0, line_end);
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    request.headers[lower(std::string(line.substr(0, colon)))] = trimmed(line.substr(colon + 1));
  }
  return request;
}

} // namespace

// The lookup is exact and the stored names are in lower case, so "User-Agent" finds nothing where
// "user-agent" does.
std::string TestRequest::header(const std::string& lower_case_name) const {
  auto found = headers.find(lower_case_name);
  return found == headers.end() ? std::string() : found->second;
}

// Owns the OpenSSL context shared by all connections. The server's destructor joins the workers
// before this member is destroyed.
struct TestHttpsServer::Tls {
  SSL_CTX* context = nullptr;
  std::filesystem::path ca_file;
  ~Tls() {
    if (context) SSL_CTX_free(context);
  }
};

// One accepted connection, and the answer written on it.
class TestHttpsServer::Connection : public TestResponse {
 public:
  // Borrows both descriptors. A null `tls` leaves ssl_ null, which switches every read and write
  // below to the bare socket.
  Connection(int fd, SSL_CTX* tls, int stop_fd) : fd_(fd), stop_fd_(stop_fd) {
    if (tls) ssl_ = SSL_new(tls);
  }
  // Frees the TLS state only; the worker closes the socket afterwards.
  ~Connection() override {
    if (ssl_) SSL_free(ssl_);
  }

  bool handshake() {
    if (!ssl_) return true;
    SSL_set_fd(ssl_, fd_);
    return SSL_accept(ssl_) == 1;
  }

  // Reads until the blank line that ends the head. Bytes after it, such as a request body, are
  // dropped. A closed connection, a read error or an oversized head gives nullopt.
  std::optional<TestRequest> read_request() {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      if (head.size() > kMaxRequestHead) return std::nullopt;
      int got = ssl_ ? SSL_read(ssl_, buffer, sizeof buffer) : static_cast<int>(::recv(fd_, buffer, sizeof buffer, 0));
      if (got <= 0) return std::nullopt;
      head.append(buffer, static_cast<std::size_t>(got));
    }
    return parse_head(std::string_view(head).substr(0, head.find("\r\n\r\n")));
  }

  bool send(const TestReply& reply) override {
    return send_head(reply.status, reply.headers, reply.body.size()) && send_body(reply.body);
  }

  // Headers go out in the given order, then the optional length, then "Connection: close", which
  // matches the one answer per connection.
  bool send_head(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                 std::optional<std::uint64_t> content_length) override {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) + "\r\n";
    for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
    if (content_length) head += "Content-Length: " + std::to_string(*content_length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return send_body(head);
  }

  bool send_body(std::string_view bytes) override {
    while (!bytes.empty() && !gone_) {
      // SSL_write takes an int length, so large bodies go out in pieces of at most 1 MiB: 2.5 MiB
      // starts with a full piece, and a short write just continues from where it stopped.
      int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
      int sent = ssl_ ? SSL_write(ssl_, bytes.data(), chunk)
                      : static_cast<int>(::send(fd_, bytes.data(), static_cast<std::size_t>(chunk), MSG_NOSIGNAL));
      // Once set, gone_ stays set, so every later send or wait fails at once.
      if (sent <= 0) gone_ = true;
      else bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return !gone_;
  }

  bool wait(std::chrono::milliseconds time) override {
    if (gone_) return false;
    pollfd fds[2] = {{fd_, POLLIN | POLLRDHUP, 0}, {stop_fd_, POLLIN, 0}};
    // Caps the wait at one day, 86,400,000 ms, which fits the int that poll() takes. Only a
    // timeout, result 0, counts as an undisturbed wait.
    int ready = ::poll(fds, 2, static_cast<int>(std::min<std::int64_t>(time.count(), 24 * 3600 * 1000)));
    if (ready != 0) gone_ = true;  // the client spoke or hung up, or the server stops
    return !gone_;
  }

 private:
  int fd_;
  int stop_fd_;
  SSL* ssl_ = nullptr;
  bool gone_ = false;
};

TestHttpsServer::TestHttpsServer() : TestHttpsServer(TestServerOptions{}) {}

TestHttpsServer::TestHttpsServer(TestServerOptions options) { start(std::move(options)); }

TestHttpsServer::TestHttpsServer(TestHandler handler, TestServerOptions options) : handler_(std::move(handler)) {
  start(std::move(options));
}

// On failure sets error_ and returns before the accepting thread exists; the destructor copes with
// whatever was opened up to then.
void TestHttpsServer::start(TestServerOptions options) {
  // Writes to a client that has hung up must fail, not end the test program.
  ::signal(SIGPIPE, SIG_IGN);
  use_tls_ = options.tls;
  if (use_tls_) {
    Result<const TestCertificateAuthority*> authority = shared_test_authority();
    if (!authority) {
      error_ = authority.error().message;
      return;
    }
    // Counts across all servers in the process, because their files share one authority folder:
    // server-1.pem, server-2.pem and so on.
    static std::atomic<int> next_server{0};
    Result<ServerCertificate> certificate =
        (*authority)->issue("server-" + std::to_string(++next_server), options.certificate_names);
    if (!certificate) {
      error_ = certificate.error().message;
      return;
    }
    tls_ = std::make_unique<Tls>();
    tls_->ca_file = (*authority)->certificate();
    tls_->context = SSL_CTX_new(TLS_server_method());
    if (!tls_->context ||
        SSL_CTX_use_certificate_chain_file(tls_->context, certificate->certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_->context, certificate->key.c_str(), SSL_FILETYPE_PEM) != 1) {
      error_ = "could not load the test certificate";
      return;
    }
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The zeroed port lets the kernel pick a free one, and getsockname() then writes the chosen port
  // back into `address`.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 128) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    error_ = "could not listen on the loopback interface";
    return;
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

// The order matters: wake everything, join the acceptor so that no new workers appear, join the
// workers, and only then close the descriptors they poll.
TestHttpsServer::~TestHttpsServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Wakes workers blocked in a read or write. Closing stays with each worker.
    for (int fd : open_sockets_) ::shutdown(fd, SHUT_RDWR);
  }
  if (stop_pipe_[1] >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(stop_pipe_[1], &byte, 1);
  }
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    // The threads are joined outside the lock, since each worker needs the mutex to finish.
    workers.swap(workers_);
  }
  for (std::thread& worker : workers) worker.join();
  if (listener_ >= 0) ::close(listener_);
  for (int fd : stop_pipe_) {
    if (fd >= 0) ::close(fd);
  }
}

std::string TestHttpsServer::url(std::string_view path) const {
  return std::string(use_tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::filesystem::path TestHttpsServer::ca_file() const { return tls_ ? tls_->ca_file : std::filesystem::path(); }

// Takes effect for requests looked up afterwards, also while the server is running.
void TestHttpsServer::route(const std::string& path, TestReply reply) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(reply);
}

// Returns a copy, so the caller can inspect it while workers add more.
std::vector<TestRequest> TestHttpsServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t TestHttpsServer::connection_count() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

std::size_t TestHttpsServer::request_count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

// The wait releases the mutex so workers can record requests, and the count is tested first, so
// requests already received return true immediately.
bool TestHttpsServer::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

void TestHttpsServer::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // Tested before accepting, so a stop wins over a waiting client.
    if (fds[1].revents != 0) return;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    // Covers a stop that came between poll() and here: the destructor has already gone through
    // open_sockets_ and would miss this socket.
    if (stopping_) {
      ::close(fd);
      return;
    }
    open_sockets_.push_back(fd);
    ++connections_;
    workers_.emplace_back([this, fd] {
      {
        // The inner block destroys the connection, and its TLS state, before the socket is closed.
        Connection connection(fd, tls_ ? tls_->context : nullptr, stop_pipe_[0]);
        serve(connection);
      }
      std::lock_guard held(mutex_);
      // Removed and closed under one lock, so the destructor can't shut down a descriptor number
      // that has since been reused.
      open_sockets_.erase(std::find(open_sockets_.begin(), open_sockets_.end(), fd));
      ::close(fd);
    });
  }
}

void TestHttpsServer::serve(Connection& connection) {
  if (!connection.handshake()) return;
  std::optional<TestRequest> request = connection.read_request();
  if (!request) return;
  {
    std::lock_guard lock(mutex_);
    // Recorded before answering, so a client that has its reply finds the request in requests().
    requests_.push_back(*request);
  }
  arrived_.notify_all();
  if (handler_) handler_(*request, connection);
  else answer_from_routes(*request, connection);
}

void TestHttpsServer::answer_from_routes(const TestRequest& request, TestResponse& response) {
  std::optional<TestReply> reply;
  {
    std::lock_guard lock(mutex_);
    auto found = routes_.find(request.path());
    // Copies the reply so that a slow client doesn't hold the mutex during the send.
    if (found != routes_.end()) reply = found->second;
  }
  // The query plays no part: "/missing?x=1" without a route gets 404 and "no route for /missing".
  response.send(reply.value_or(TestReply{404, "no route for " + request.path()}));
}

} // namespace pivra::test

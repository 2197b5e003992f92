#pragma once
// Test support: an HTTPS server on the loopback interface with a certificate
// from the test authority (test_certificates.h), for tests of code that
// fetches from outside services. Only a client told to trust ca_file()
// accepts it. Answers come from a table of replies by path, or from a handler
// that scripts each answer (redirect chains, stalls, dripping bodies, huge
// replies). Every request is recorded with its headers.
//
//   TestHttpsServer server;
//   server.route("/v1/latest", {200, R"({"tag_name":"v0.6.0"})"});
//   ... client trusting server.ca_file() GETs server.url("/v1/latest") ...
//   EXPECT_EQ(server.requests()[0].header("user-agent"), "Pivra/0.5.2");
//
// Each connection is served on its own thread and closed after one answer.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace pivra::test {

struct TestRequest {
  std::string method;
  std::string target;                         // as sent: path and query
  std::map<std::string, std::string> headers;  // names in lower case

  std::string path() const { return target.substr(0, target.find('?')); }
  // The header's value; empty when absent.
  std::string header(const std::string& lower_case_name) const;
};

struct TestReply {
  int status = 200;
  std::string body;
  // Besides Content-Length and "Connection: close", which are always sent.
  std::vector<std::pair<std::string, std::string>> headers = {};
};

// The answer as a handler writes it. Every method returns false once the
// client has gone or the server is stopping, so loops end by themselves.
class TestResponse {
 public:
  virtual ~TestResponse() = default;
  // A whole answer.
  virtual bool send(const TestReply& reply) = 0;
  // The status line and headers; with `content_length` that header too
  // (without it the body ends when the connection closes).
  virtual bool send_head(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                         std::optional<std::uint64_t> content_length) = 0;
  virtual bool send_body(std::string_view bytes) = 0;
  // Waits `time` (for a dripping body); false as soon as the client hangs up.
  virtual bool wait(std::chrono::milliseconds time) = 0;
  // Waits until the client hangs up or the server stops: an answer that
  // never comes.
  void hold() {
    while (wait(std::chrono::hours(1))) {
    }
  }
};

using TestHandler = std::function<void(const TestRequest& request, TestResponse& response)>;

struct TestServerOptions {
  bool tls = true;  // false: plain http
  // Names the certificate is made for (host names or IPv4 addresses).
  std::vector<std::string> certificate_names = {"127.0.0.1", "localhost"};
};

class TestHttpsServer {
 public:
  // Answers from the route table (404 for a path without a route).
  TestHttpsServer();
  explicit TestHttpsServer(TestServerOptions options);
  TestHttpsServer(TestHandler handler, TestServerOptions options = {});
  ~TestHttpsServer();  // closes every connection and waits for their threads
  TestHttpsServer(const TestHttpsServer&) = delete;
  TestHttpsServer& operator=(const TestHttpsServer&) = delete;

  // Empty when the server runs; otherwise why it could not start.
  const std::string& error() const { return error_; }
  bool running() const { return error_.empty(); }

  std::uint16_t port() const { return port_; }
  // "https://127.0.0.1:<port>" followed by `path` (http without TLS).
  std::string url(std::string_view path = "") const;
  // The certificate of the authority that signed the server's.
  std::filesystem::path ca_file() const;

  // The route table's answer for requests whose path (without the query) is
  // `path`; replaces an earlier one. Used when no handler was given.
  void route(const std::string& path, TestReply reply);

  std::vector<TestRequest> requests() const;
  std::size_t request_count() const;
  // Connections accepted, also those whose client gave up during the TLS
  // handshake (as one that does not trust the certificate does).
  std::size_t connection_count() const;
  // Waits until `count` requests have arrived; false when the time ran out.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

 private:
  struct Tls;
  class Connection;

  void start(TestServerOptions options);
  void accept_loop();
  void serve(Connection& connection);
  void answer_from_routes(const TestRequest& request, TestResponse& response);

  TestHandler handler_;
  std::string error_;
  std::unique_ptr<Tls> tls_;
  bool use_tls_ = true;
  int listener_ = -1;
  int stop_pipe_[2] = {-1, -1};  // readable once the server stops
  std::uint16_t port_ = 0;
  std::thread acceptor_;

  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::map<std::string, TestReply> routes_;
  std::vector<TestRequest> requests_;
  std::vector<std::thread> workers_;
  std::vector<int> open_sockets_;
  std::size_t connections_ = 0;
  bool stopping_ = false;
};

} // namespace pivra::test

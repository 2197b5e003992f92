/*
 * Carries a plain-HTTP exchange over one TCP connection, with blocking calls built from
 * asynchronous operations so that time limits apply. A caller opens the connection, sends the
 * request and reads the head, then takes the body in pieces or as a whole. That order matters: the
 * parser is created with the request, and the bytes read past the head wait in the shared buffer
 * for the body calls.
 */
#include "cli/api/http_connection.h"

#include <signal.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <fmt/format.h>

#include "core/base/byte_size_text.h"

#include <optional>
#include <vector>

namespace pivra::cli {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Runs one asynchronous operation to completion on the connection's own
// context: the stream's deadlines only govern asynchronous operations.
template <class Start>
beast::error_code run_one(net::io_context& io, Start&& start) {
  beast::error_code result = net::error::would_block;
  // A context that ran out of work stays stopped; without the restart the next run() would return
  // at once and the handler would not be called.
  io.restart();
  // The variadic tail swallows the byte count or endpoint, so one handler fits connecting, writing
  // and reading.
  start([&result](beast::error_code error, auto&&...) { result = error; });
  io.run();
  return result;
}

std::string too_large(const std::string& authority, std::uint64_t limit) {
  return fmt::format("the reply from {} is larger than {}", authority, byte_size_text(limit));
}

// 2000 ms gives "2 s", 1500 ms gives "1500 ms".
std::string describe_limit(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return fmt::format("{} s", limit.count() / 1000);
  return fmt::format("{} ms", limit.count());
}

// A peer that vanished must end a write with an error, never the process.
void ignore_broken_pipes() {
  // A static initializer runs once even when several threads open connections. The setting holds
  // for the whole process, not just this connection.
  static const bool ignored = [] {
    ::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

} // namespace

// Unparsed bytes: a header section (at most 8 KiB, the parser's own limit)
// or a chunk's size line. A peer that sends an endless chunk line meets this.
constexpr std::size_t kMaxUnparsedBytes = 64 * 1024;

// What one connection keeps between calls. `io` comes before `stream`, which is built on it and
// has to be destroyed first.
struct HttpConnection::Impl {
  net::io_context io{1};
  beast::tcp_stream stream{io};
  beast::flat_buffer buffer{kMaxUnparsedBytes};
  std::optional<http::response_parser<http::buffer_body>> parser;
  HttpSettings settings;
  std::string authority;

  // Called before each single read, so the limit bounds the silence between reads, not the whole
  // reply: with a limit of 5 s, a peer that sends something every 4 s does not time out.
  void arm_read_deadline() {
    if (settings.read_limit) {
      stream.expires_after(*settings.read_limit);
    } else {
      stream.expires_never();
    }
  }

  std::string read_failure(beast::error_code error) const {
    // Reading the limit is valid here: a read can only time out if arm_read_deadline set a
    // deadline from it.
    if (error == beast::error::timeout) {
      return fmt::format("no reply from {} within {}", authority, describe_limit(*settings.read_limit));
    }
    if (error == http::error::header_limit) {
      return fmt::format("the reply from {} has a header section larger than 8 KiB", authority);
    }
    if (error == http::error::buffer_overflow) {
      return fmt::format("the reply from {} has a chunk line longer than {}", authority,
                         byte_size_text(kMaxUnparsedBytes));
    }
    if (error == http::error::partial_message || error == http::error::end_of_stream || error == net::error::eof) {
      return fmt::format("reading the reply from {} failed: the connection closed before the reply was complete",
                         authority);
    }
    return fmt::format("reading the reply from {} failed: {}", authority, error.message());
  }
};

HttpConnection::HttpConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here and not in the header, because destroying the pointer needs the complete Impl.
HttpConnection::HttpConnection(HttpConnection&&) noexcept = default;
HttpConnection& HttpConnection::operator=(HttpConnection&&) noexcept = default;

HttpConnection::~HttpConnection() {
  // A moved-from connection has no Impl left and nothing to close.
  if (!impl_) return;
  beast::error_code ignored;
  impl_->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  impl_->stream.socket().close(ignored);
}

Result<HttpConnection, TransportFailure> HttpConnection::open(const HttpTarget& target, const HttpSettings& settings) {
  ignore_broken_pipes();
  auto impl = std::make_unique<Impl>();
  // Each read asks the socket for as much as the buffer has room for: 64 KiB,
  // not the 512 bytes an empty buffer would ask for.
  impl->buffer.reserve(kMaxUnparsedBytes);
  impl->settings = settings;
  impl->authority = target.authority;

  beast::error_code error;
  std::vector<tcp::endpoint> endpoints;
  // A literal address needs no lookup. An error only means that the host is a name, and is
  // overwritten by the steps below.
  const auto address = net::ip::make_address(target.host, error);
  if (!error) {
    endpoints.emplace_back(address, target.port);
  } else {
    tcp::resolver resolver(impl->io);
    const auto results = resolver.resolve(target.host, std::to_string(target.port), error);
    if (error) {
      return TransportFailure{fmt::format("cannot resolve {}: {}", target.host, error.message())};
    }
    for (const auto& entry : results) endpoints.push_back(entry.endpoint());
  }

  // One deadline for all endpoints together, not one for each; the lookup above is not counted in
  // it.
  impl->stream.expires_after(settings.connect_limit);
  error = run_one(impl->io, [&](auto handler) { impl->stream.async_connect(endpoints, std::move(handler)); });
  if (error == beast::error::timeout) {
    return TransportFailure{
        fmt::format("connecting to {} timed out after {}", target.authority, describe_limit(settings.connect_limit))};
  }
  if (error) return TransportFailure{fmt::format("connecting to {} failed: {}", target.authority, error.message())};
  // Lets small requests leave without delay. The result is not checked, as the connection works
  // without the option.
  impl->stream.socket().set_option(tcp::no_delay(true), error);
  return HttpConnection(std::move(impl));
}

Result<std::uint16_t, TransportFailure> HttpConnection::send_request_and_read_head(const HttpRequest& request,
                                                                                   const HttpTarget& target) {
  Impl& c = *impl_;
  // 11 is Beast's notation for HTTP/1.1.
  http::request<http::string_body> message{http::string_to_verb(request.method), target.target, 11};
  message.set(http::field::host, target.authority);
  // set replaces a field of the same name, so a request header can override the Host above, while
  // the Content-Type below overrides the request's own.
  for (const auto& [name, value] : request.headers) message.set(name, value);
  if (request.body) {
    message.set(http::field::content_type, "application/json");
    message.body() = *request.body;
  }
  // Has to follow the body, because it derives Content-Length from it.
  message.prepare_payload();

  // Clears the connect deadline, which would otherwise keep running and could cut off the write.
  c.stream.expires_never();
  beast::error_code error =
      run_one(c.io, [&](auto handler) { http::async_write(c.stream, message, std::move(handler)); });
  if (error) {
    return TransportFailure{fmt::format("sending the request to {} failed: {}", c.authority, error.message())};
  }

  // A Beast parser handles a single message, so each request gets a fresh one.
  c.parser.emplace();
  // The parser's default limit would end a long event stream; read_whole_body applies a limit of
  // its own.
  c.parser->body_limit(boost::none);
  // A HEAD reply may announce a length but has no body; without this the parser would wait for
  // bytes that never come.
  if (request.method == "HEAD") c.parser->skip(true);
  while (!c.parser->is_header_done()) {
    c.arm_read_deadline();
    error = run_one(c.io, [&](auto handler) { http::async_read_some(c.stream, c.buffer, *c.parser, std::move(handler)); });
    // need_buffer only says that the parser has no place for body bytes yet. They stay in c.buffer
    // until read_body provides one.
    if (error == http::error::need_buffer) error = {};
    if (error) return TransportFailure{c.read_failure(error)};
  }
  return static_cast<std::uint16_t>(c.parser->get().result_int());
}

Result<std::size_t, Error> HttpConnection::read_body(char* buffer, std::size_t size) {
  Impl& c = *impl_;
  // Zero stands for the end of the body, and a `size` of 0 gives the same answer.
  if (!c.parser || c.parser->is_done() || size == 0) return std::size_t{0};
  for (;;) {
    auto& body = c.parser->get().body();
    body.data = buffer;
    body.size = size;
    c.arm_read_deadline();
    beast::error_code error =
        run_one(c.io, [&](auto handler) { http::async_read_some(c.stream, c.buffer, *c.parser, std::move(handler)); });
    if (error == http::error::need_buffer) error = {};
    // The parser lowers body.size to the room left: with a size of 100 and 60 left, 40 bytes
    // arrived. Bytes go out before an error from the same read is looked at, so arrived data is
    // not lost.
    const std::size_t got = size - c.parser->get().body().size;
    if (got > 0) return got;
    if (error) return Error{c.read_failure(error)};
    // Otherwise the read brought only framing, such as a chunk's size line. Returning zero for
    // that would look like the end, so the loop reads on.
    if (c.parser->is_done()) return std::size_t{0};
  }
}

void HttpConnection::read_whole_body(HttpReply& reply, std::uint64_t limit) {
  // An announced length over the limit is refused before any body is read. A reply without one,
  // such as a chunked reply, counts as 0 here and is measured piece by piece below.
  if (impl_->parser && impl_->parser->content_length().value_or(0) > limit) {
    reply.body_failure = too_large(impl_->authority, limit);
    return;
  }
  std::vector<char> piece(64 * 1024);
  for (;;) {
    auto got = read_body(piece.data(), piece.size());
    if (!got) {
      reply.body_failure = got.error().message;
      return;
    }
    if (*got == 0) return;
    // Tested before appending, so the body never grows past the limit; exactly `limit` bytes still
    // pass. Pieces appended earlier stay in the reply beside the failure.
    if (reply.body.size() + *got > limit) {
      reply.body_failure = too_large(impl_->authority, limit);
      return;
    }
    reply.body.append(piece.data(), *got);
  }
}

} // namespace pivra::cli

#include "app/api/api_server.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <array>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>

#include "app/api/api_handlers.h"
#include "app/api/api_routes.h"
#include "app/api/authorize.h"
#include "app/api/event_streams.h"
#include "app/api/json_rejection.h"
#include "app/api/json_content_type.h"
#include "app/store/activity_store.h"

namespace pivra {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Executor = net::any_io_executor;

constexpr auto kNoThrow = net::as_tuple(net::use_awaitable);
constexpr std::uint64_t kBodyLimit = 2 * 1024 * 1024;
constexpr auto kReadLimit = std::chrono::seconds(30);
constexpr auto kLingerLimit = std::chrono::seconds(2);

// Completion of a detached coroutine: a failure inside one connection is
// reported and ends only that connection.
void report_failure(const std::exception_ptr& failure) {
  if (!failure) return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "[pivra] API connection failed: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "[pivra] API connection failed\n");
  }
}

struct ServerContext {
  std::shared_ptr<ApiState> state;
  std::chrono::milliseconds write_limit;
};

struct Connection {
  Connection(tcp::socket socket, EventStreamThread& streams, std::chrono::milliseconds write_limit)
      : stream(std::move(socket)), streams(streams), write_limit(write_limit) {}
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  EventStreamThread& streams;  // of the thread this connection lives on
  std::chrono::milliseconds write_limit;
};

using RequestParser = http::request_parser<http::string_body>;

std::optional<std::string_view> first_header(const http::request<http::string_body>& request,
                                             http::field field) {
  const auto it = request.find(field);
  if (it == request.end()) return std::nullopt;
  return std::string_view(it->value().data(), it->value().size());
}

bool is_connection_gone(const beast::error_code& error) {
  return error == http::error::end_of_stream || error == net::error::eof ||
         error == net::error::connection_reset || error == net::error::broken_pipe ||
         error == beast::error::timeout || error == net::error::operation_aborted;
}

net::awaitable<void> write_response(Connection& connection, const ApiResponse& answer,
                                    unsigned version, bool keep_alive, bool head) {
  http::response<http::string_body> response{static_cast<http::status>(answer.status), version};
  if (!answer.content_type.empty()) response.set(http::field::content_type, answer.content_type);
  if (!answer.allow.empty()) response.set(http::field::allow, answer.allow);
  if (answer.status != 204) response.content_length(answer.body.size());
  if (!head) response.body() = answer.body;
  response.keep_alive(keep_alive);
  connection.stream.expires_after(connection.write_limit);
  if (head) {
    // A HEAD answer announces the length of the body it leaves out.
    http::response_serializer<http::string_body> serializer{response};
    co_await http::async_write_header(connection.stream, serializer, kNoThrow);
  } else {
    co_await http::async_write(connection.stream, response, kNoThrow);
  }
}

// Closes a connection whose request body was never read: stop sending, then
// read and drop what the client still sends for a short while, so that the
// answer is not lost to a reset caused by unread bytes.
net::awaitable<void> close_after_refusal(Connection& connection) {
  beast::error_code ignored;
  connection.stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  connection.stream.expires_after(kLingerLimit);
  std::array<char, 16 * 1024> sink;
  for (;;) {
    auto [error, n] = co_await connection.stream.async_read_some(net::buffer(sink), kNoThrow);
    if (error) break;
  }
  connection.stream.socket().close(ignored);
}

// The head of an event stream's answer, written out. The body of a GET
// follows in chunks (HTTP/1.1) or until the connection ends (HTTP/1.0).
std::string stream_head_bytes(unsigned version, bool head, bool keep_alive) {
  http::response<http::empty_body> response{http::status::ok, version};
  response.set(http::field::content_type, "text/event-stream");
  response.set(http::field::cache_control, "no-cache");
  if (version >= 11) response.chunked(true);
  // A stream ends with its connection; HTTP/1.1 needs no word for that.
  response.keep_alive(head ? keep_alive : version >= 11);
  http::response_serializer<http::empty_body> serializer{response};
  serializer.split(true);
  std::string bytes;
  beast::error_code error;
  while (!error && !serializer.is_header_done()) {
    serializer.next(error, [&](beast::error_code&, const auto& buffers) {
      for (const auto piece : beast::buffers_range_ref(buffers)) {
        bytes.append(static_cast<const char*>(piece.data()), piece.size());
      }
      serializer.consume(beast::buffer_bytes(buffers));
    });
  }
  return bytes;
}

// False when the interim answer could not be written in time.
net::awaitable<bool> send_continue_if_asked(Connection& connection,
                                            const http::request<http::string_body>& request) {
  const auto expect = first_header(request, http::field::expect);
  if (!expect || !beast::iequals(*expect, "100-continue")) co_return true;
  static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
  connection.stream.expires_after(connection.write_limit);
  auto [error, n] = co_await net::async_write(connection.stream, net::buffer(kContinue), kNoThrow);
  co_return !error;
}

// What became of reading the rest of a request.
struct BodyRead {
  bool ok = true;
  bool gone = false;  // the connection is no longer usable at all
  ApiResponse refusal;
};

// Reads the rest of the request, at most 2 MiB of body.
// (gcc 12 mishandles temporaries inside co_await and co_return expressions,
// so the coroutines here pass only named values.)
net::awaitable<void> read_body(Connection& connection, RequestParser& parser, BodyRead& outcome) {
  if (parser.is_done()) co_return;
  const JsonRejection too_large{JsonRejectionKind::BodyTooLarge, "length limit exceeded"};
  if (auto length = parser.content_length(); length && *length > kBodyLimit) {
    outcome = BodyRead{false, false, json_rejection_response(too_large)};
    co_return;
  }
  parser.body_limit(kBodyLimit);
  if (!co_await send_continue_if_asked(connection, parser.get())) {
    outcome.ok = false;
    outcome.gone = true;
    co_return;
  }
  connection.stream.expires_after(kReadLimit);
  auto [error, n] = co_await http::async_read(connection.stream, connection.buffer, parser, kNoThrow);
  if (!error) co_return;
  if (error == http::error::body_limit) {
    outcome = BodyRead{false, false, json_rejection_response(too_large)};
  } else {
    const JsonRejection unreadable{JsonRejectionKind::BodyUnreadable, error.message()};
    outcome = BodyRead{false, is_connection_gone(error), json_rejection_response(unreadable)};
  }
}

// Answers a request whose body is not (or not wholly) read: such a body ends
// the connection. Returns whether the connection goes on.
net::awaitable<bool> answer_unread(Connection& connection, const RequestParser& parser,
                                  const ApiResponse& refusal, bool head) {
  const bool keep_alive = parser.get().keep_alive();
  const bool body_left = !parser.is_done();
  co_await write_response(connection, refusal, parser.get().version(), keep_alive && !body_left,
                          head);
  if (body_left) {
    co_await close_after_refusal(connection);
    co_return false;
  }
  co_return keep_alive;
}

// What a request head leads to, decided before any further I/O.
struct RequestPlan {
  enum class Kind { refuse, route, stream, stream_head };
  Kind kind = Kind::refuse;
  ApiResponse refusal;
  RouteMatch match{};
};

RequestPlan plan_request(const ServerContext& context,
                         const http::request<http::string_body>& request) {
  const std::string_view method(request.method_string().data(), request.method_string().size());
  const std::string_view target(request.target().data(), request.target().size());
  RequestPlan plan;

  AuthHeaders headers;
  headers.host = first_header(request, http::field::host);
  headers.has_origin = request.count(http::field::origin) > 0;
  headers.authorization = first_header(request, http::field::authorization);
  if (auto refusal = authorize_api_request(context.state->port, current_api_token(*context.state), headers,
                                           context.state->info_file)) {
    plan.refusal = std::move(*refusal);
    return plan;
  }

  static const ApiRouteRows kNoRows;
  auto matched = match_api_route(method, target_path(target),
                                 context.state->routes ? *context.state->routes : kNoRows);
  if (auto* refusal = std::get_if<ApiResponse>(&matched)) {
    plan.refusal = std::move(*refusal);
    return plan;
  }
  plan.match = std::get<RouteMatch>(matched);

  if (plan.match.route == ApiRoute::Events) {
    // HEAD tells the stream's headers and ends; it never subscribes.
    plan.kind = plan.match.head ? RequestPlan::Kind::stream_head : RequestPlan::Kind::stream;
    return plan;
  }
  if (route_reads_body(plan.match)) {
    // The path is judged first, then the content type, both before the body.
    if (plan.match.route == ApiRoute::UpdateActivity && !decode_path_segment(plan.match.id_segment)) {
      plan.refusal = invalid_url_response();
      return plan;
    }
    const auto content_type = first_header(request, http::field::content_type);
    if (!content_type || !is_json_content_type(*content_type)) {
      plan.refusal = json_rejection_response({JsonRejectionKind::MissingJsonContentType, {}});
      return plan;
    }
  }
  plan.kind = RequestPlan::Kind::route;
  return plan;
}

// One request already past its header: the check, the route, the answer.
// Returns whether the connection may carry another request.
net::awaitable<bool> serve_request(std::shared_ptr<Connection> connection,
                                   const std::shared_ptr<const ServerContext>& shared_context,
                                   RequestParser& parser) {
  const ServerContext& context = *shared_context;
  const RequestPlan plan = plan_request(context, parser.get());
  const bool head = parser.get().method() == http::verb::head;
  const unsigned version = parser.get().version();
  const bool keep_alive = parser.get().keep_alive();
  if (plan.kind == RequestPlan::Kind::refuse) {
    const bool goes_on = co_await answer_unread(*connection, parser, plan.refusal, head);
    co_return goes_on;
  }
  if (plan.kind == RequestPlan::Kind::stream_head) {
    const std::string bytes = stream_head_bytes(version, /*head=*/true, keep_alive);
    connection->stream.expires_after(connection->write_limit);
    auto [error, n] = co_await net::async_write(connection->stream, net::buffer(bytes), kNoThrow);
    co_return !error && keep_alive && parser.is_done();
  }
  if (plan.kind == RequestPlan::Kind::stream) {
    // The stream takes the socket over, on this thread; this coroutine ends.
    connection->stream.expires_never();
    std::string head = stream_head_bytes(version, /*head=*/false, false);
    open_event_stream(connection->streams, connection->stream.release_socket(), std::move(head),
                      version >= 11);
    co_return false;
  }

  const std::string_view target(parser.get().target().data(), parser.get().target().size());
  if (!route_reads_body(plan.match)) {
    // A body on a route without one is not read; it only costs the connection.
    const ApiResponse answer =
        handle_api_route(*context.state, plan.match, target_query(target), {});
    const bool goes_on = co_await answer_unread(*connection, parser, answer, plan.match.head);
    co_return goes_on;
  }

  BodyRead body;
  co_await read_body(*connection, parser, body);
  if (!body.ok) {
    if (body.gone) co_return false;
    const bool goes_on = co_await answer_unread(*connection, parser, body.refusal, head);
    co_return goes_on;
  }
  const ApiResponse answer =
      handle_api_route(*context.state, plan.match, target_query(target), parser.get().body());
  co_await write_response(*connection, answer, version, keep_alive, plan.match.head);
  co_return keep_alive;
}

net::awaitable<void> serve_connection(std::shared_ptr<Connection> connection,
                                      std::shared_ptr<const ServerContext> context) {
  for (;;) {
    RequestParser parser;
    parser.body_limit(boost::none);  // the limit applies once the route is known
    connection->stream.expires_after(kReadLimit);
    auto [error, n] =
        co_await http::async_read_header(connection->stream, connection->buffer, parser, kNoThrow);
    if (error) {
      if (!is_connection_gone(error)) {
        const ApiResponse refusal = plain_text_response(400, "Bad Request");
        co_await write_response(*connection, refusal, 11, false, false);
        co_await close_after_refusal(*connection);
      }
      break;
    }
    if (!co_await serve_request(connection, context, parser)) break;
  }
  beast::error_code ignored;
  connection->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  connection->stream.socket().close(ignored);
}

// Errors after which accepting can go on once the system recovers.
bool is_transient_accept_error(const beast::error_code& error) {
  return error == net::error::no_descriptors || error == net::error::no_buffer_space ||
         error == net::error::no_memory || error == net::error::connection_aborted ||
         error == boost::system::errc::too_many_files_open_in_system;
}

// One io_context per thread: a connection lives on one thread for its whole
// life, so its steps never hop between threads (no strand, fewer wake-ups).
// Its event stream, if it becomes one, stays there too, so streams spread
// over the serving threads like any connection.
class ContextPool {
 public:
  struct Serving {
    net::io_context* io;
    EventStreamThread* streams;
  };

  ContextPool() {
    contexts_.push_back(std::make_unique<net::io_context>(1));
    contexts_.push_back(std::make_unique<net::io_context>(1));
  }

  // The listener's context, also a serving one; it exists before serving starts.
  net::io_context& first() { return *contexts_[0]; }
  // The context of the events' fan-out; it serves no connection.
  net::io_context& events() { return *contexts_[1]; }

  // Makes `count` serving contexts, each with its list of event streams.
  void grow_to(unsigned count, EventFanout& fanout) {
    while (contexts_.size() < count + 1) contexts_.push_back(std::make_unique<net::io_context>(1));
    for (std::size_t i = 0; i < contexts_.size(); ++i) {
      if (i != 1) serving_.push_back({contexts_[i].get(), &fanout.add_thread(*contexts_[i])});
    }
  }

  // The serving contexts take new connections in turn.
  const Serving& next() { return serving_[next_++ % serving_.size()]; }

  void run_each(std::vector<std::thread>& threads) {
    for (auto& context : contexts_) {
      guards_.emplace_back(net::make_work_guard(*context));
      threads.emplace_back([&io = *context] {
        // Failing to name the thread is harmless.
        ::pthread_setname_np(::pthread_self(), "pivra-api");
        io.run();
      });
    }
  }

  void stop_all() {
    for (auto& context : contexts_) context->stop();
  }

 private:
  std::vector<std::unique_ptr<net::io_context>> contexts_;
  std::vector<Serving> serving_;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> guards_;
  std::size_t next_ = 0;  // used by the accept loop only
};

net::awaitable<void> accept_loop(tcp::acceptor& acceptor, ContextPool& pool,
                                 std::shared_ptr<const ServerContext> context) {
  for (;;) {
    const ContextPool::Serving& serving = pool.next();
    auto [error, socket] = co_await acceptor.async_accept(*serving.io, kNoThrow);
    if (error == net::error::operation_aborted) co_return;
    if (error) {
      if (is_transient_accept_error(error)) {
        net::steady_timer pause(acceptor.get_executor(), std::chrono::milliseconds(100));
        co_await pause.async_wait(kNoThrow);
        continue;
      }
      std::fprintf(stderr, "%s\n",
                   fmt::format("[pivra] API server stopped: {}", error.message()).c_str());
      co_return;
    }
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto connection =
        std::make_shared<Connection>(std::move(socket), *serving.streams, context->write_limit);
    const Executor executor = connection->stream.get_executor();
    net::co_spawn(executor, serve_connection(std::move(connection), context), report_failure);
  }
}

Result<tcp::acceptor> bind_loopback(net::io_context& io, std::uint16_t port) {
  tcp::acceptor acceptor(io);
  const tcp::endpoint endpoint(net::ip::address_v4::loopback(), port);
  beast::error_code error;
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error) return Error{error.message()};
  return acceptor;
}

}  // namespace

struct ApiServer::Impl {
  // Declared first, destroyed last: everything below may refer to it.
  ContextPool pool;
  std::optional<tcp::acceptor> acceptor;
  std::uint16_t port = 0;
  std::shared_ptr<PostGate> gate = std::make_shared<PostGate>();
  std::unique_ptr<EventFanout> fanout;
  std::vector<std::thread> threads;
};

ApiServer::ApiServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Result<std::shared_ptr<ApiServer>> ApiServer::bind(std::uint16_t preferred_port) {
  auto impl = std::make_unique<Impl>();
  auto acceptor = bind_loopback(impl->pool.first(), preferred_port);
  if (!acceptor.ok() && preferred_port != 0) acceptor = bind_loopback(impl->pool.first(), 0);
  if (!acceptor.ok()) return acceptor.error();
  beast::error_code error;
  const auto local = acceptor->local_endpoint(error);
  if (error) return Error{error.message()};
  impl->port = local.port();
  impl->acceptor.emplace(std::move(*acceptor));
  return std::shared_ptr<ApiServer>(new ApiServer(std::move(impl)));
}

ApiServer::~ApiServer() {
  impl_->gate->close();
  impl_->pool.stop_all();
  for (auto& thread : impl_->threads) thread.join();
  impl_->acceptor.reset();
}

std::uint16_t ApiServer::port() const { return impl_->port; }

void ApiServer::serve(std::shared_ptr<ApiState> state, const ApiServeOptions& options) {
  EventStreamLimits limits;
  limits.keep_alive = options.keep_alive;
  limits.write_limit = options.write_limit;
  impl_->fanout =
      std::make_unique<EventFanout>(state->store, impl_->pool.events(), impl_->gate, limits);
  auto context =
      std::make_shared<const ServerContext>(ServerContext{std::move(state), options.write_limit});
  unsigned count = options.threads;
  if (count == 0) count = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
  impl_->pool.grow_to(count, *impl_->fanout);
  net::co_spawn(impl_->pool.first(), accept_loop(*impl_->acceptor, impl_->pool, context),
                report_failure);
  impl_->pool.run_each(impl_->threads);
}

}  // namespace pivra

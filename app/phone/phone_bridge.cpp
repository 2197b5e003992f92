/*
 * Opens the port that phones connect to, accepts them and shuts everything down again.
 * start_phone_bridge binds the listener, starts accept_phones as a coroutine on the worker pool
 * and stores a BridgeServer in the hub, whose shutdown sender later ends the loop. An accepted
 * socket needs a ticket from the shared ConnectionSlots before it is handed to
 * spawn_phone_connection. Acceptor work after the start stays on one strand, while the hub's
 * fields have locks of their own that are held briefly.
 */
#include "app/phone/phone_bridge.h"

#include <chrono>
#include <optional>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "app/phone/phone_connection.h"
#include "app/phone/phone_hub.h"
#include "app/shell/async_runtime.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using PoolExecutor = net::thread_pool::executor_type;

// Errors come back as values beside the result, so a failed accept does not throw out of the loop
// and end it.
constexpr auto kNoThrow = net::as_tuple(net::use_awaitable);
constexpr auto kAcceptRetryPause = std::chrono::milliseconds(100);

// What the accepting coroutine needs while it runs. The coroutine owns a share of it, so the
// acceptor lives until the loop has ended, even if the starter is long gone.
struct AcceptLoop : std::enable_shared_from_this<AcceptLoop> {
  AcceptLoop(PoolExecutor pool, tcp::acceptor acceptor, std::shared_ptr<PhoneHub> hub, ShutdownReceiver shutdown,
             std::shared_ptr<ConnectionSlots> connections)
      : pool(pool), acceptor(std::move(acceptor)), hub(std::move(hub)), shutdown(std::move(shutdown)),
        connections(std::move(connections)) {}

  PoolExecutor pool;
  tcp::acceptor acceptor;  // on a strand of its own
  std::shared_ptr<PhoneHub> hub;
  ShutdownReceiver shutdown;
  std::shared_ptr<ConnectionSlots> connections;
};

// Errors after which accepting again at once would fail the same way.
bool is_resource_error(const boost::system::error_code& error) {
  // Covers both the limit of this process and that of the whole system. The waiting connection
  // stays in the queue, so without a pause the loop would spin.
  return error == net::error::no_descriptors || error == net::error::no_buffer_space ||
         error == net::error::no_memory || error == boost::system::errc::too_many_files_open_in_system;
}

// The peer's address, an IPv4 peer on an IPv6 socket written as IPv4;
// empty when the socket has no peer any more.
template <typename Socket>
std::string peer_address(const Socket& socket) {
  // The form with an error code is needed because a peer can vanish between the accept and this
  // call.
  boost::system::error_code error;
  const tcp::endpoint peer = socket.remote_endpoint(error);
  if (error) return {};
  net::ip::address ip = peer.address();
  if (ip.is_v6() && ip.to_v6().is_v4_mapped()) ip = net::ip::make_address_v4(net::ip::v4_mapped, ip.to_v6());
  return ip.to_string();
}

net::awaitable<void> accept_phones(std::shared_ptr<AcceptLoop> loop) {
  while (!loop->shutdown.changed()) {
    // A strand for each socket keeps the handlers of one connection from overlapping while
    // different connections run in parallel on the pool.
    auto [error, socket] = co_await loop->acceptor.async_accept(net::make_strand(loop->pool), kNoThrow);
    // Checked again because the shutdown may have come during the wait: it cancels the accept,
    // which then ends with an error. A socket accepted at that very moment is closed as it goes
    // out of scope.
    if (loop->shutdown.changed()) break;
    if (error) {
      if (is_resource_error(error)) {
        net::steady_timer pause(loop->acceptor.get_executor(), kAcceptRetryPause);
        co_await pause.async_wait(kNoThrow);
      }
      continue;
    }
    const std::string address = peer_address(socket);
    // The ticket moves on into the connection, so the slot is tied to that connection and not to
    // this loop.
    ConnectionSlots::Ticket slot = address.empty() ? nullptr : loop->connections->admit(address);
    if (!slot) {
      boost::system::error_code ignored;
      socket.close(ignored);  // unanswered: not a byte is written
      continue;
    }
    spawn_phone_connection(std::move(socket), loop->hub, loop->shutdown, loop->connections, std::move(slot));
  }
  boost::system::error_code ignored;
  loop->acceptor.close(ignored);
}

BridgeAddress bridge_address(const tcp::endpoint& endpoint) {
  const net::ip::address ip = endpoint.address();
  return BridgeAddress{ip.to_string(), endpoint.port(), ip.is_v6(), ip.is_unspecified()};
}

// Binds the first address of `host` that takes the port; the last attempt's
// error when none does.
Result<tcp::acceptor, boost::system::error_code> bind_listener(const net::strand<PoolExecutor>& strand,
                                                               const std::string& host, std::uint16_t port) {
  tcp::resolver resolver(strand);
  boost::system::error_code error;
  auto endpoints = resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, error);
  if (error) return error;
  // Stands for the case that the name resolves to no address at all; otherwise the attempts below
  // overwrite it.
  error = net::error::host_not_found;
  for (const auto& entry : endpoints) {
    tcp::acceptor acceptor(strand);
    const tcp::endpoint endpoint = entry.endpoint();
    // Each step runs only if the one before it worked, so `error` keeps the first failure of this
    // address. The reuse option must come before bind; it lets a restarted bridge take its port
    // while old connections are still timing out.
    acceptor.open(endpoint.protocol(), error);
    if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
    if (!error) return acceptor;
  }
  return error;
}

} // namespace

// A value that is set is used unchanged, even an empty one; one that is not valid UTF-8 is
// ignored. The default listens on all IPv4 interfaces.
std::string phone_bind_host(const EnvLookup& env) {
  std::optional<std::string> set = env("PIVRA_PHONE_BIND");
  if (set && is_valid_utf8(*set)) return *set;
  return "0.0.0.0";
}

Result<std::string> start_phone_bridge(const std::shared_ptr<PhoneHub>& hub, AsyncRuntime& runtime,
                                       std::uint16_t port, const std::string& host) {
  // Held for the whole start, so two callers cannot both bind. The second finds the server of the
  // first and gets its address, whatever port and host it asked for.
  std::lock_guard starting(hub->start_lock);
  {
    auto server = hub->server.lock();
    if (*server) return (*server)->address.text();
  }

  PoolExecutor pool = runtime.worker_pool().get_executor();
  auto strand = net::make_strand(pool);
  Result<tcp::acceptor, boost::system::error_code> bound = bind_listener(strand, host, port);
  if (!bound) {
    std::string text = fmt::format(fmt::runtime(kCouldNotListen), host, port, bound.error().message());
    *hub->bridge_error.lock() = text;
    announce_phone_change(*hub);
    return Error{std::move(text)};
  }
  boost::system::error_code error;
  // Asked after binding, because port 0 lets the system choose and the real number is known only
  // now.
  const tcp::endpoint local = bound->local_endpoint(error);
  if (error) return Error{error.message()};

  ShutdownSender shutdown;
  const PhoneLinkLimits& limits = hub->limits;
  auto connections = std::make_shared<ConnectionSlots>(
      ConnectionLimits{limits.max_connections, limits.max_handshakes, limits.handshakes_per_address,
                       limits.opens_burst, limits.opens_per_second});
  auto loop = std::make_shared<AcceptLoop>(pool, std::move(*bound), hub, shutdown.subscribe(), connections);
  // The watcher holds the loop weakly: it hangs on the loop's own receiver, and a full share there
  // could keep the loop alive for good. The cancel is posted to the acceptor's strand because an
  // acceptor must not be used from two threads at once.
  loop->shutdown.watch([weak = std::weak_ptr<AcceptLoop>(loop)] {
    if (std::shared_ptr<AcceptLoop> held = weak.lock()) {
      net::post(held->acceptor.get_executor(), [held] {
        boost::system::error_code ignored;
        held->acceptor.cancel(ignored);
      });
    }
  });
  net::co_spawn(strand, accept_phones(loop), net::detached);

  const BridgeAddress address = bridge_address(local);
  std::optional<BridgeServer> replaced;
  {
    auto server = hub->server.lock();
    // The old value is moved out and destroyed after the lock is released, so its clean-up does
    // not run under the lock.
    replaced = std::move(*server);
    *server = BridgeServer{address, std::move(shutdown), connections};
  }
  replaced.reset();
  // Clears the text of an earlier failed start before the change is announced.
  hub->bridge_error.lock()->reset();
  announce_phone_change(*hub);
  return address.text();
}

// The server leaves the hub first, so the bridge already counts as stopped while the rest is taken
// down. Then the loop and connections are told to end, the queues to the phones are dropped and an
// open pairing ends; the announcement comes last and so describes the final state.
void stop_phone_bridge(PhoneHub& hub) {
  std::optional<BridgeServer> taken;
  {
    auto server = hub.server.lock();
    taken = std::move(*server);
    // A moved-from optional still holds a value, so without this reset the hub would seem to have
    // a server.
    server->reset();
  }
  if (taken && taken->shutdown.has_receivers()) taken->shutdown.raise();
  taken.reset();
  std::unordered_map<std::string, OutboundSender> senders;
  // Swapped out under the lock and destroyed after it, so the senders' clean-up runs without
  // holding the queues.
  senders.swap(*hub.queues.lock());
  senders.clear();
  end_pairing(hub);
  announce_phone_change(hub);
}

unsigned phone_connection_count(PhoneHub& hub) {
  auto server = hub.server.lock();
  return *server ? (*server)->connections->count() : 0;
}

} // namespace pivra

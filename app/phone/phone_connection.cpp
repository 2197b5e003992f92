#include "app/phone/phone_connection.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>

#include "app/phone/connection_steps.h"
#include "app/phone/phone_messages.h"
#include "phone/frame.h"
#include "phone/phone_message.h"
#include "phone/sealing.h"

namespace pivra {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace net::experimental::awaitable_operators;
using Clock = std::chrono::steady_clock;

constexpr auto kNoThrow = net::as_tuple(net::use_awaitable);
constexpr std::size_t kInboundCapacity = 16;

using Frame = std::vector<std::uint8_t>;
// A frame's payload, or the text of the read error that stopped the reader.
// A struct, not a variant: Asio's awaitable operators flatten variants.
struct FrameRead {
  Frame payload;
  std::optional<std::string> error;
};
// Nothing for an orderly end, else the text the connection ends with.
using EndText = std::optional<std::string>;

// What the connection's two tasks share. Both run on the socket's strand,
// so nothing here needs a lock; other threads only post to the strand.
struct Link : std::enable_shared_from_this<Link> {
  explicit Link(tcp::socket s)
      : socket(std::move(s)), loop_wake(socket.get_executor()), reader_room(socket.get_executor()) {}

  tcp::socket socket;
  net::steady_timer loop_wake;    // the message loop waits here
  net::steady_timer reader_room;  // the reader waits here while the inbound channel is full
  std::deque<FrameRead> inbound;
  bool reader_stopped = false;
  bool inbound_closed = false;  // the loop has ended and takes no frames
  bool gave_way = false;        // closed in its handshake for a newer connection

  // Wakes the message loop from any thread.
  Wake waker() {
    return [weak = weak_from_this()] {
      if (std::shared_ptr<Link> link = weak.lock())
        net::post(link->socket.get_executor(), [link] { link->loop_wake.cancel(); });
    };
  }
};

// Overwrites the connection's keys however the task ends.
struct WipedKeys {
  ConnectionKeys keys;
  ~WipedKeys() { wipe_keys(keys); }
};

std::string text_of(PhoneLinkError error) { return std::string(phone_link_error_text(error)); }

net::awaitable<FrameRead> read_frame(tcp::socket& socket) {
  std::array<std::uint8_t, frame_header_size> header{};
  auto [head_error, head_size] = co_await net::async_read(socket, net::buffer(header), kNoThrow);
  if (head_error) co_return FrameRead{{}, head_error.message()};
  Result<std::uint32_t, PhoneLinkError> length = decode_frame_length(header);
  if (!length) co_return FrameRead{{}, text_of(length.error())};
  Frame payload(*length);
  auto [body_error, body_size] = co_await net::async_read(socket, net::buffer(payload), kNoThrow);
  if (body_error) co_return FrameRead{{}, body_error.message()};
  co_return FrameRead{std::move(payload), std::nullopt};
}

// Writes one whole frame, or ends with the error's text; a peer that does
// not take it within the limit ends the connection with kWriteTimedOut.
net::awaitable<EndText> write_frame(Link& link, const std::vector<std::uint8_t>& frame,
                                    std::chrono::milliseconds limit) {
  net::steady_timer timer(link.socket.get_executor(), limit);
  auto done = co_await (net::async_write(link.socket, net::buffer(frame), kNoThrow) || timer.async_wait(kNoThrow));
  if (done.index() == 1) co_return std::string(kWriteTimedOut);
  auto [error, written] = std::get<0>(done);
  if (error) co_return error.message();
  co_return std::nullopt;
}

net::awaitable<EndText> send_message(Link& link, ConnectionKeys& keys, const DesktopMessage& message,
                                     std::chrono::milliseconds limit) {
  co_return co_await write_frame(link, encode_frame(seal_message(keys, message)), limit);
}

// Reads frames into the inbound channel until an error or the loop's end.
net::awaitable<void> read_phone_frames(std::shared_ptr<Link> link) {
  for (;;) {
    FrameRead read = co_await read_frame(link->socket);
    while (!link->inbound_closed && link->inbound.size() >= kInboundCapacity) {
      link->reader_room.expires_at(Clock::time_point::max());
      co_await link->reader_room.async_wait(kNoThrow);
    }
    if (link->inbound_closed) break;
    const bool failed = read.error.has_value();
    link->inbound.push_back(std::move(read));
    link->loop_wake.cancel();
    if (failed) break;
  }
  link->reader_stopped = true;
  link->loop_wake.cancel();
}

class MessageLoop {
 public:
  MessageLoop(std::shared_ptr<Link> link, PhoneHub& hub, const ShutdownReceiver& shutdown, ConnectionKeys& keys,
              const ConnectionQueues& queues)
      : link_(std::move(link)), hub_(hub), shutdown_(shutdown), keys_(keys), queues_(queues) {}

  // Each turn takes the first ready of: the shutdown signal, the outbound
  // queue, the inbound frames (or the quiet timer), the file queue.
  net::awaitable<EndText> run() {
    for (;;) {
      const Clock::time_point quiet_at = Clock::now() + hub_.limits.quiet;
      std::optional<EndText> end = co_await turn(quiet_at);
      if (end) co_return *end;
    }
  }

 private:
  // Nothing when the turn handled one item; the end otherwise.
  net::awaitable<std::optional<EndText>> turn(Clock::time_point quiet_at) {
    for (;;) {
      if (shutdown_.changed()) co_return EndText{};
      QueueTake outbound = queues_.outbound->take();
      if (outbound.closed) co_return EndText{};
      if (outbound.message) co_return co_await sent(*outbound.message);
      if (!link_->inbound.empty()) {
        FrameRead read = std::move(link_->inbound.front());
        link_->inbound.pop_front();
        link_->reader_room.cancel();
        if (read.error) co_return EndText{*read.error};
        co_return co_await handled(read.payload);
      }
      if (link_->reader_stopped) co_return EndText{std::string(kConnectionClosed)};
      if (Clock::now() >= quiet_at) co_return EndText{std::string(kPhoneWentQuiet)};
      if (std::optional<DesktopMessage> piece = queues_.files->take()) co_return co_await sent(*piece);
      link_->loop_wake.expires_at(quiet_at);
      co_await link_->loop_wake.async_wait(kNoThrow);
    }
  }

  net::awaitable<std::optional<EndText>> sent(const DesktopMessage& message) {
    EndText error = co_await send_message(*link_, keys_, message, hub_.limits.write);
    if (error) co_return error;
    co_return std::nullopt;
  }

  net::awaitable<std::optional<EndText>> handled(const Frame& payload) {
    Result<std::vector<std::uint8_t>, PhoneLinkError> plaintext = open_message(keys_, payload);
    if (!plaintext) co_return EndText{text_of(plaintext.error())};
    Result<PhoneMessage, JsonError> message = read_phone_message(*plaintext);
    if (!message) co_return std::nullopt;  // not a message: dropped, the connection goes on
    if (std::holds_alternative<PhoneMessage::Ping>(message->value))
      co_return co_await sent(DesktopMessage{DesktopMessage::Pong{}});
    handle_phone_message(hub_, queues_.device_id, queues_.name, *message);
    co_return std::nullopt;
  }

  std::shared_ptr<Link> link_;
  PhoneHub& hub_;
  const ShutdownReceiver& shutdown_;
  ConnectionKeys& keys_;
  const ConnectionQueues& queues_;
};

// Everything after the handshake's checks: the Welcome, pairing, the
// opening messages, registration, the loop and the teardown.
net::awaitable<EndText> run_accepted(std::shared_ptr<Link> link, std::shared_ptr<PhoneHub> hub,
                                     ShutdownReceiver& shutdown, const ParsedHello& hello, AcceptedHello accepted) {
  WipedKeys wiped{accepted.keys};
  wipe_keys(accepted.keys);
  ConnectionKeys& keys = wiped.keys;
  const auto limit = hub->limits.write;

  const std::vector<std::uint8_t> welcome(accepted.welcome.begin(), accepted.welcome.end());
  if (EndText error = co_await write_frame(*link, encode_frame(welcome), limit)) co_return error;

  std::string name;
  if (hello.pairing) {
    Result<CompletedPairing, Error> paired = complete_pairing(*hub, hello);
    if (!paired) co_return paired.error().message;
    name = paired->name;
    DesktopMessage message{DesktopMessage::Paired{paired->device_key}};
    if (EndText error = co_await send_message(*link, keys, message, limit)) co_return error;
  } else {
    name = returning_phone_name(*hub, hello.device_id);
  }
  DesktopMessage features{DesktopMessage::Features{{desktop_features.begin(), desktop_features.end()}}};
  if (EndText error = co_await send_message(*link, keys, features, limit)) co_return error;

  ConnectionQueues queues{hello.device_id, name, std::make_shared<OutboundQueue>(link->waker()),
                          std::make_shared<FileQueue>(link->waker())};
  register_connection(*hub, queues);
  shutdown.watch(link->waker());
  net::co_spawn(link->socket.get_executor(), read_phone_frames(link), net::detached);

  EndText end;
  try {
    MessageLoop loop(link, *hub, shutdown, keys, queues);
    end = co_await loop.run();
  } catch (const std::exception& failure) {
    end = fmt::format("internal error: {}", failure.what());
  }

  link->inbound_closed = true;
  link->reader_room.cancel();
  boost::system::error_code ignored;
  link->socket.cancel(ignored);
  tear_down_connection(*hub, queues);
  co_return end;
}

// Waits for the first byte within the shorter first-byte limit, then for the
// whole Hello within the handshake limit; false when either ran out.
net::awaitable<std::optional<FrameRead>> read_hello_frame(Link& link, const PhoneLinkLimits& limits) {
  net::steady_timer deadline(link.socket.get_executor(), limits.handshake);
  net::steady_timer first_byte(link.socket.get_executor(), std::min(limits.first_byte, limits.handshake));
  auto spoke = co_await (link.socket.async_wait(tcp::socket::wait_read, kNoThrow) || first_byte.async_wait(kNoThrow));
  if (spoke.index() == 1) co_return std::nullopt;
  auto first = co_await (read_frame(link.socket) || deadline.async_wait(kNoThrow));
  if (first.index() == 1) co_return std::nullopt;
  co_return std::get<0>(std::move(first));
}

net::awaitable<EndText> handle_phone_connection(std::shared_ptr<Link> link, std::shared_ptr<PhoneHub> hub,
                                                ShutdownReceiver shutdown, std::shared_ptr<ConnectionSlots> slots,
                                                ConnectionSlots::Ticket slot) {
  boost::system::error_code ignored;
  link->socket.set_option(tcp::no_delay(true), ignored);

  std::optional<FrameRead> frame = co_await read_hello_frame(*link, hub->limits);
  if (link->gave_way) co_return std::string(kGaveWay);
  if (!frame) co_return std::string(kHandshakeTimedOut);
  if (frame->error) co_return *frame->error;
  // A whole first frame: this connection keeps its place while its key is checked.
  if (!slots->first_frame_read(slot)) co_return std::string(kGaveWay);

  Result<ParsedHello, PhoneLinkError> hello = parse_hello(frame->payload);
  if (!hello) co_return text_of(hello.error());
  Result<SymmetricKey, Error> key = choose_hello_key(*hub, *hello);
  if (!key) co_return key.error().message;
  Result<AcceptedHello, Error> accepted = accept_phone_hello(*hub, *hello, *key);
  wipe_secret(*key);
  if (!accepted) co_return accepted.error().message;
  const ConnectionSlots::Passed passed = slots->authenticate(slot);
  if (passed != ConnectionSlots::Passed::phone) {
    wipe_keys(accepted->keys);
    if (passed == ConnectionSlots::Passed::gave_way) co_return std::string(kGaveWay);
    co_return fmt::format(fmt::runtime(kNoPhonePlace), hub->limits.max_connections);
  }
  co_return co_await run_accepted(link, hub, shutdown, *hello, std::move(accepted).value());
}

} // namespace

void spawn_phone_connection(tcp::socket socket, std::shared_ptr<PhoneHub> hub, ShutdownReceiver shutdown,
                            std::shared_ptr<ConnectionSlots> slots, ConnectionSlots::Ticket slot) {
  auto link = std::make_shared<Link>(std::move(socket));
  auto executor = link->socket.get_executor();
  slots->on_give_way(slot, [weak = std::weak_ptr<Link>(link)] {
    if (std::shared_ptr<Link> held = weak.lock()) {
      net::post(held->socket.get_executor(), [held] {
        held->gave_way = true;
        boost::system::error_code ignored;
        held->socket.close(ignored);
      });
    }
  });
  net::co_spawn(executor, handle_phone_connection(link, hub, std::move(shutdown), slots, slot),
                [link, hub, slots, slot](std::exception_ptr failure, EndText end) {
                  if (failure) {
                    try {
                      std::rethrow_exception(failure);
                    } catch (const std::exception& error) {
                      end = fmt::format("internal error: {}", error.what());
                    } catch (...) {
                      end = "internal error";
                    }
                  }
                  boost::system::error_code ignored;
                  link->socket.close(ignored);
                  if (hub->connection_ended) {
                    hub->connection_ended(end);
                  } else if (end) {
                    std::fputs(fmt::format(fmt::runtime(kConnectionClosedLine), *end).c_str(), stderr);
                  }
                  slots->release(slot);
                });
}

} // namespace pivra

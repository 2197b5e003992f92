#pragma once
// One accepted phone connection's task. Includes Asio: only the bridge's own
// source includes this header.

#include <atomic>
#include <memory>

#include <boost/asio/ip/tcp.hpp>

#include "app/phone/link_channels.h"

namespace pivra {

struct PhoneHub;

// Runs the connection on the socket's executor (a strand of its own):
// handshake, pairing or recognition, the opening messages, registration,
// the message loop and the teardown. Its end text goes to standard error
// as "[pivra] phone connection closed: {}"; `count` goes down by one at the
// very end.
void spawn_phone_connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<PhoneHub> hub,
                            ShutdownReceiver shutdown, std::shared_ptr<std::atomic<unsigned>> count);

} // namespace pivra

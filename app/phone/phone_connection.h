#pragma once
// One accepted phone connection's task. Includes Asio: only the bridge's own
// source includes this header.

#include <memory>

#include <boost/asio/ip/tcp.hpp>

#include "app/phone/connection_slots.h"
#include "app/phone/link_channels.h"

namespace pivra {

struct PhoneHub;

// Runs the connection on the socket's executor (a strand of its own):
// handshake, pairing or recognition, the opening messages, registration,
// the message loop and the teardown. Its end text goes to standard error
// as "[pivra] phone connection closed: {}"; `slot` goes back to `slots` at
// the very end. Until its Hello is accepted the connection gives way when
// the slots tell it to.
void spawn_phone_connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<PhoneHub> hub,
                            ShutdownReceiver shutdown, std::shared_ptr<ConnectionSlots> slots,
                            ConnectionSlots::Ticket slot);

} // namespace pivra

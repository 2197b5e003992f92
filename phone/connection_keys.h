#pragma once
// The sealing state of one phone connection, made by the handshake and
// owned by the connection's task alone (no locking).

#include "phone/crypto.h"

#include <cstdint>

namespace pivra {

struct ConnectionKeys {
    SymmetricKey send_key{};     // desktop to phone
    SymmetricKey receive_key{};  // phone to desktop
    std::uint64_t send_counter = 0;     // counter of the next message the desktop seals
    std::uint64_t receive_counter = 0;  // counter the next message from the phone must carry
};

// Overwrites both keys with zeros when the connection ends.
inline void wipe_keys(ConnectionKeys& keys) {
    wipe_secret(keys.send_key);
    wipe_secret(keys.receive_key);
}

} // namespace pivra

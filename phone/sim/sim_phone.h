#pragma once
// The phone's side of the link, for tests and benchmarks: reading a pairing
// link, the Hello and the check of the Welcome, and a blocking connection
// that can also misbehave (raw bytes, unsealed or altered frames, replays).
// Built from the same library as the desktop's side, so it cannot catch a
// mistake made alike on both sides; the Python peer next to it can.

#include "core/base/result.h"
#include "phone/connection_keys.h"
#include "phone/crypto.h"
#include "phone/handshake.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pivra::sim {

using HelloNonce = std::array<std::uint8_t, handshake_nonce_size>;

struct PairingLink {
    std::string name;
    std::string host;
    std::uint16_t port = 0;
    SymmetricKey secret{};
};

// Reads "pivra://pair?v=1&name=…&hosts=…&port=…&secret=…".
std::optional<PairingLink> read_pairing_link(std::string_view uri);

std::string write_hello(std::string_view device_id, std::string_view device_name, bool pairing,
                        const SymmetricKey& key, const HelloNonce& nonce, int version = 1);

// Checks the desktop's proof and derives the phone's keys: it seals with the
// phone-to-desktop key and opens with the desktop-to-phone key.
Result<ConnectionKeys> check_welcome(std::string_view welcome, const SymmetricKey& key, std::string_view device_id,
                                     const HelloNonce& nonce);

class SimPhone {
public:
    explicit SimPhone(std::string device_id = "sim-phone", std::string device_name = "Sim Phone");
    ~SimPhone();
    SimPhone(const SimPhone&) = delete;
    SimPhone& operator=(const SimPhone&) = delete;

    const std::string& device_id() const { return device_id_; }
    void set_identity(std::string device_id, std::string device_name);

    Status connect(const std::string& host, std::uint16_t port);
    void close();
    // Ends the writing direction: the desktop reads what was sent, then the end.
    void finish_writing();
    bool is_connected() const { return fd_ >= 0; }

    Status write_bytes(std::span<const std::uint8_t> bytes);
    // Writes `frame` over and over without waiting for the desktop, until it
    // takes nothing more for `patience` or `most` bytes went; the bytes
    // written (the last frame may be cut).
    std::size_t write_until_full(std::span<const std::uint8_t> frame, std::size_t most,
                                 std::chrono::milliseconds patience);
    Status write_frame(std::span<const std::uint8_t> payload);
    // One frame's payload; "timed out", "closed" (the desktop ended the
    // connection) or the read error.
    Result<std::vector<std::uint8_t>> read_frame(std::chrono::milliseconds limit);

    // Writes a Hello proven with `key` and checks the Welcome; the
    // connection's keys are set on success. A fresh nonce unless one is given.
    Status hello(bool pairing, const SymmetricKey& key, std::optional<HelloNonce> nonce = std::nullopt);
    // Writes the last Hello again, byte for byte.
    Status replay_hello();
    // Connects to the link's address, pairs, reads `paired` and `features`;
    // the device key is kept and returned.
    Result<SymmetricKey> pair(const PairingLink& link, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Connects and says hello with the device key, then reads `features`.
    Status reconnect(const std::string& host, std::uint16_t port,
                     std::chrono::milliseconds limit = std::chrono::seconds(10));

    Status send_message(std::string_view json);
    // The sealed frame of `json`, as send_message would write it.
    std::vector<std::uint8_t> sealed_frame(std::string_view json);
    // Seals the message and flips one bit of the sealed payload.
    Status send_altered(std::string_view json);
    // The next opened message's JSON text.
    Result<std::string> receive_message(std::chrono::milliseconds limit);
    // Sends `ping` and waits for `pong`.
    Status ping(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // True when the desktop closes the connection within `limit`; anything it
    // still sends before is read and dropped.
    bool closed_within(std::chrono::milliseconds limit);

    const std::optional<SymmetricKey>& device_key() const { return device_key_; }
    void set_device_key(const SymmetricKey& key) { device_key_ = key; }

private:
    std::string device_id_;
    std::string device_name_;
    int fd_ = -1;
    ConnectionKeys keys_{};
    std::vector<std::uint8_t> last_hello_;
    std::optional<SymmetricKey> device_key_;
};

} // namespace pivra::sim

#pragma once
// The plain JSON exchange that opens every phone connection: the phone's
// Hello proves it holds the shared 32-byte key, the desktop's Welcome proves
// the same, and both sides derive the connection's two direction keys.

#include "core/base/result.h"
#include "core/json/json_error.h"
#include "phone/connection_keys.h"
#include "phone/crypto.h"
#include "phone/phone_link_error.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pivra {

inline constexpr std::size_t handshake_nonce_size = 16;
inline constexpr std::uint8_t protocol_version = 1;

struct Handshake {
    struct Hello {
        std::uint8_t v = 0;
        std::string device_id;
        std::string device_name;
        bool pairing = false;
        std::string nonce;  // URL-safe Base64 without padding
        std::string proof;  // URL-safe Base64 without padding
    };
    struct Welcome {
        std::uint8_t v = 0;
        std::string desktop_name;
        std::string nonce;
        std::string proof;
    };

    std::variant<Hello, Welcome> value;
};

// A Hello that passed every check, its binary fields decoded.
struct ParsedHello {
    std::string device_id;    // 1 to 64 of A-Z a-z 0-9 - _
    std::string device_name;  // cleaned, possibly empty
    bool pairing = false;
    std::array<std::uint8_t, handshake_nonce_size> nonce{};
    std::vector<std::uint8_t> proof;  // any length; checked by accept_hello
};

struct AcceptedHello {
    std::string welcome;  // compact JSON, sent unsealed in one frame
    ConnectionKeys keys;  // both counters 0
};

// Reads either handshake message with the strict rules: every listed key
// required and at most once, "type" exactly once, other keys ignored,
// nesting up to 128 levels, nothing but white space after the object.
Result<Handshake, JsonError> read_handshake(std::string_view text);

std::string write_welcome(const Handshake::Welcome& welcome);

// Reads and checks the first frame of a connection: BadMessage or
// UnsupportedVersion.
Result<ParsedHello, PhoneLinkError> parse_hello(std::span<const std::uint8_t> frame);

// Where the desktop's nonce comes from: the system's random source, or a
// fixed source in tests. False means no bytes could be drawn.
using RandomFill = bool (*)(std::span<std::uint8_t> out);

// Checks the phone's proof under `key` and answers with the Welcome and the
// connection's keys: AuthFailed for a wrong proof (nothing is to be sent),
// RandomUnavailable when no nonce could be drawn.
Result<AcceptedHello, PhoneLinkError> accept_hello(const ParsedHello& hello, const SymmetricKey& key,
                                                   std::string_view desktop_name, RandomFill random = fill_random);

// HMAC-SHA256 under `key` of the parts joined with one zero byte between
// each two.
Sha256Digest transcript_mac(const SymmetricKey& key, std::initializer_list<std::span<const std::uint8_t>> parts);

} // namespace pivra

#pragma once
// Sealing and opening the messages of a phone connection with
// ChaCha20-Poly1305: the nonce is 4 zero bytes and the direction's message
// counter (64-bit big-endian); the associated data is the sealing label.

#include "phone/connection_keys.h"
#include "phone/desktop_message.h"
#include "core/base/result.h"
#include "phone/phone_link_error.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pivra {

// The largest plaintext the desktop accepts in one frame.
inline constexpr std::size_t max_plaintext_size = 65536 - aead_tag_size;

AeadNonce sealing_nonce(std::uint64_t counter);

// Ciphertext then tag, with `send_key` and `send_counter`, which goes up by one.
std::vector<std::uint8_t> seal_message(ConnectionKeys& keys, const DesktopMessage& message);
std::vector<std::uint8_t> seal_plaintext(ConnectionKeys& keys, std::span<const std::uint8_t> plaintext);

// The plaintext of one frame's payload, with `receive_key` and
// `receive_counter`, which goes up by one only on success. Decrypt when the
// payload is shorter than a tag or the tag does not match.
Result<std::vector<std::uint8_t>, PhoneLinkError> open_message(ConnectionKeys& keys, std::span<const std::uint8_t> payload);

} // namespace pivra

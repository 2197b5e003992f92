#pragma once
// Frames on a phone connection: a 4-byte big-endian payload length, then the
// payload. Readers read the 4 bytes, check them with decode_frame_length and
// then read exactly that many bytes.

#include "core/base/result.h"
#include "phone/phone_link_error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pivra {

inline constexpr std::size_t frame_header_size = 4;
inline constexpr std::uint32_t max_frame_payload = 65536;

// Length and payload in one buffer, so that they leave in one write. The
// length is not checked: senders keep their payloads within the limit.
std::vector<std::uint8_t> encode_frame(std::span<const std::uint8_t> payload);

// The payload length of a frame header; BadFrame for 0 or above 65,536.
Result<std::uint32_t, PhoneLinkError> decode_frame_length(std::span<const std::uint8_t, frame_header_size> header);

} // namespace pivra

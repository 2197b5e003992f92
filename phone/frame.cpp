/*
 * Builds and checks the length prefix that separates messages on the phone's byte stream.
 */
#include "phone/frame.h"

#include <algorithm>

namespace pivra {

std::vector<std::uint8_t> encode_frame(std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> frame(frame_header_size + payload.size());
    // Keeps only the low 32 bits of the size.
    auto length = static_cast<std::uint32_t>(payload.size());
    frame[0] = static_cast<std::uint8_t>(length >> 24);
    frame[1] = static_cast<std::uint8_t>(length >> 16);
    frame[2] = static_cast<std::uint8_t>(length >> 8);
    frame[3] = static_cast<std::uint8_t>(length);
    std::copy(payload.begin(), payload.end(), frame.begin() + frame_header_size);
    return frame;
}

Result<std::uint32_t, PhoneLinkError> decode_frame_length(std::span<const std::uint8_t, frame_header_size> header) {
    // Each byte is widened before its shift, since a promoted signed int could overflow at 24
    // bits. 00 01 00 00 gives 65536, the largest length accepted.
    std::uint32_t length = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                           (std::uint32_t{header[2]} << 8) | std::uint32_t{header[3]};
    if (length == 0 || length > max_frame_payload) return PhoneLinkError::BadFrame;
    return length;
}

} // namespace pivra

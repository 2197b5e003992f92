/*
 * Checks the frame header from both ends: the bytes that encode_frame writes, and the lengths that
 * decode_frame_length lets through.
 */
#include "phone/frame.h"

#include <gtest/gtest.h>

#include <array>

namespace pivra {
namespace {

// Views the first four bytes without copying, so the frame must outlive the span and hold at least
// a header.
std::span<const std::uint8_t, frame_header_size> header_of(const std::vector<std::uint8_t>& frame) {
    return std::span<const std::uint8_t, frame_header_size>(frame.data(), frame_header_size);
}

TEST(Frame, EncodesLengthBigEndianBeforePayload) {
    // 0x010203 is 66051 bytes, with a different value in each header byte so that a swapped order
    // shows. It is above the reader's limit, which encode_frame does not enforce.
    std::vector<std::uint8_t> payload(0x010203, 0x5a);
    auto frame = encode_frame(payload);
    ASSERT_EQ(frame.size(), payload.size() + 4);
    EXPECT_EQ(frame[0], 0x00);
    EXPECT_EQ(frame[1], 0x01);
    EXPECT_EQ(frame[2], 0x02);
    EXPECT_EQ(frame[3], 0x03);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), frame.begin() + 4));
}

TEST(Frame, ReaderAcceptsOneTo65536Bytes) {
    struct Case {
        std::size_t payload_size;
        bool accepted;
    };
    const Case cases[] = {{0, false}, {1, true}, {65535, true}, {65536, true}, {65537, false}};
    for (const auto& c : cases) {
        auto frame = encode_frame(std::vector<std::uint8_t>(c.payload_size, 1));
        auto length = decode_frame_length(header_of(frame));
        ASSERT_EQ(length.ok(), c.accepted) << c.payload_size;
        if (c.accepted) {
            EXPECT_EQ(length.value(), c.payload_size);
        } else {
            EXPECT_EQ(length.error(), PhoneLinkError::BadFrame);
        }
    }
}

TEST(Frame, ReaderRefusesLengthsWithHighBytesSet) {
    // The second length would be negative as a signed 32-bit number; the third is 65537, one past
    // the limit.
    const std::array<std::array<std::uint8_t, 4>, 3> headers = {{
        {0xff, 0xff, 0xff, 0xff},
        {0x80, 0x00, 0x00, 0x01},
        {0x00, 0x01, 0x00, 0x01},
    }};
    for (const auto& header : headers) EXPECT_FALSE(decode_frame_length(header).ok());
}

} // namespace
} // namespace pivra

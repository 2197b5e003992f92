/*
 * Seals and opens payloads between two matching sets of keys and checks nonces, sizes, counters
 * and refusals. Sealing raises the sender's counter and a successful opening raises the
 * receiver's, so frames open only in the order they were sealed. Tests that need keys build their
 * own pair, which starts with its counters at zero.
 */
#include "phone/sealing.h"

#include "phone/link_labels.h"
#include "phone/test_bytes.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

// The desktop's keys and the phone's matching keys: what one seals, the other opens.
struct Pair {
    ConnectionKeys desktop;
    ConnectionKeys phone;
};

// The two directions get keys that differ in every byte, 00 to 1f and 80 to 9f, so using the wrong
// one cannot go unnoticed. The phone's keys are the desktop's crossed over.
Pair make_pair() {
    Pair pair;
    for (std::size_t i = 0; i < 32; ++i) {
        pair.desktop.send_key[i] = static_cast<std::uint8_t>(i);
        pair.desktop.receive_key[i] = static_cast<std::uint8_t>(0x80 + i);
    }
    pair.phone.send_key = pair.desktop.receive_key;
    pair.phone.receive_key = pair.desktop.send_key;
    return pair;
}

std::vector<std::uint8_t> plain(std::string_view text) { return test::bytes_of(text); }

TEST(Sealing, NonceIsFourZeroBytesThenTheCounterBigEndian) {
    EXPECT_EQ(test::to_hex(sealing_nonce(0)), "000000000000000000000000");
    EXPECT_EQ(test::to_hex(sealing_nonce(1)), "000000000000000000000001");
    // Eight different bytes show any mistake in their order; the top byte, fe, must land right
    // after the four zeros.
    EXPECT_EQ(test::to_hex(sealing_nonce(0xfedcba9876543210ull)), "00000000fedcba9876543210");
}

TEST(Sealing, DesktopMessageIsSealedUnderTheSealingLabelAndCounter) {
    auto pair = make_pair();
    auto sealed = seal_message(pair.desktop, DesktopMessage{DesktopMessage::Pong{}});
    const std::string json = R"({"type":"pong"})";
    ASSERT_EQ(sealed.size(), json.size() + 16);
    EXPECT_EQ(pair.desktop.send_counter, 1u);

    std::vector<std::uint8_t> opened(json.size());
    // Opens by hand with nonce 0 instead of calling open_message, so a mistake shared by sealing
    // and opening would still show. The cipher is symmetric, so the sending key opens its own
    // output.
    ASSERT_TRUE(chacha20_poly1305_open(pair.desktop.send_key, sealing_nonce(0), label_bytes(sealing_label), sealed,
                                       opened));
    EXPECT_EQ(test::text_of(opened), json);
}

TEST(Sealing, PhoneFramesOpenInOrderAndCountUp) {
    auto pair = make_pair();
    for (std::string_view text : {R"({"type":"ping"})", R"({"type":"share","text":"hi"})", ""}) {
        auto sealed = seal_plaintext(pair.phone, plain(text));
        auto opened = open_message(pair.desktop, sealed);
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ(test::text_of(opened.value()), text);
    }
    // The three frames used counters 0, 1 and 2. The desktop's send counter stays put because each
    // direction counts by itself.
    EXPECT_EQ(pair.desktop.receive_counter, 3u);
    EXPECT_EQ(pair.desktop.send_counter, 0u);
}

TEST(Sealing, SameMessageTwiceSealsDifferently) {
    auto pair = make_pair();
    DesktopMessage ring{DesktopMessage::Ring{true}};
    // Key and text are the same, but the calls use counters 0 and 1, hence different nonces.
    EXPECT_NE(seal_message(pair.desktop, ring), seal_message(pair.desktop, ring));
}

TEST(Sealing, TamperedReplayedOrForeignPayloadsDoNotOpen) {
    struct Case {
        std::string_view name;
        // Gets the pair as well as the payload, because the replayed and skipped rows work by
        // moving a counter.
        void (*spoil)(Pair& pair, std::vector<std::uint8_t>& payload);
    };
    const Case cases[] = {
        {"flipped bit in the ciphertext", [](Pair&, std::vector<std::uint8_t>& p) { p[3] ^= 0x10; }},
        {"flipped bit in the tag", [](Pair&, std::vector<std::uint8_t>& p) { p.back() ^= 0x01; }},
        {"last byte cut", [](Pair&, std::vector<std::uint8_t>& p) { p.pop_back(); }},
        {"replayed", [](Pair& pair, std::vector<std::uint8_t>& p) { ASSERT_TRUE(open_message(pair.desktop, p).ok()); }},
        {"skipped a counter", [](Pair& pair, std::vector<std::uint8_t>& p) {
             // The original payload took counter 0, so this one is sealed under 1 while the
             // desktop still expects 0.
             p = seal_plaintext(pair.phone, plain(R"({"type":"ping"})"));
         }},
        {"sealed by the desktop for the phone", [](Pair& pair, std::vector<std::uint8_t>& p) {
             // Same counter (0), same nonce layout, same label: only the key differs.
             ConnectionKeys fresh = pair.desktop;
             fresh.send_counter = pair.desktop.receive_counter;
             p = seal_plaintext(fresh, plain(R"({"type":"ping"})"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pair = make_pair();
        auto payload = seal_plaintext(pair.phone, plain(R"({"type":"ping"})"));
        c.spoil(pair, payload);
        // Taken after spoil, since the replayed row has already raised it to 1.
        auto counter = pair.desktop.receive_counter;
        auto opened = open_message(pair.desktop, payload);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error(), PhoneLinkError::Decrypt);
        // If a refused payload raised the counter, the next genuine frame would fail too.
        EXPECT_EQ(pair.desktop.receive_counter, counter);
    }
}

TEST(Sealing, PayloadsShorterThanATagAreRefusedAndATagAloneOpensEmpty) {
    auto pair = make_pair();
    for (std::size_t size = 0; size < 16; ++size) {
        auto opened = open_message(pair.desktop, std::vector<std::uint8_t>(size, 0));
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error(), PhoneLinkError::Decrypt);
    }
    // The sixteen refusals left the counter at 0, so this first sealed frame still opens with the
    // same pair.
    auto sealed = seal_plaintext(pair.phone, {});
    ASSERT_EQ(sealed.size(), 16u);
    auto opened = open_message(pair.desktop, sealed);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(opened.value().empty());
}

TEST(Sealing, LargestPlaintextFillsTheLargestFrame) {
    auto pair = make_pair();
    // 65520 bytes of text and a 16-byte tag make 65536.
    std::vector<std::uint8_t> text(max_plaintext_size, 'x');
    auto sealed = seal_plaintext(pair.phone, text);
    EXPECT_EQ(sealed.size(), 65536u);
    auto opened = open_message(pair.desktop, sealed);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.value(), text);
}

TEST(Sealing, WipeKeysZeroesBothKeys) {
    auto pair = make_pair();
    wipe_keys(pair.desktop);
    EXPECT_EQ(pair.desktop.send_key, SymmetricKey{});
    EXPECT_EQ(pair.desktop.receive_key, SymmetricKey{});
}

} // namespace
} // namespace pivra

/*
 * Tests the desktop's answer to a Hello against a golden transcript built from a fixed key and
 * fixed nonces. The expected proofs and keys are computed a second time by the openssl
 * command-line tool, so the test program needs that tool on its path. The other tests start from
 * the same golden Hello and spoil one thing, swap the random source, or play the phone's part.
 * Cleaning of device names is tested at the end.
 */
#include "phone/handshake.h"

#include "core/base64/base64.h"
#include "phone/device_name.h"
#include "phone/link_labels.h"
#include "phone/sealing.h"
#include "phone/test_bytes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>

namespace pivra {
namespace {

using test::to_hex;

// The golden transcript: a fixed key, phone nonce and desktop nonce.
const SymmetricKey golden_key = test::array_from_hex<32>("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const std::array<std::uint8_t, 16> golden_phone_nonce = test::array_from_hex<16>("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
const std::array<std::uint8_t, 16> golden_desktop_nonce = test::array_from_hex<16>("b0b1b2b3b4b5b6b7b8b9babbbcbdbebf");
constexpr std::string_view golden_device_id = "pixel-8_a1";
// The two proofs are HMACs of the hello and the welcome transcript; the two keys below them are
// HKDF outputs for the phone-to-desktop and desktop-to-phone labels. All four depend on the key,
// id and nonces above, so a change there means computing them again.
constexpr std::string_view golden_phone_proof = "080f1a3162a85649702ec05768f827c5e6987556d64dcd6540f939aac78c27fc";
constexpr std::string_view golden_welcome_proof = "e23893341550401027a7cc02bd8436e402c4c338db7a7fb765aa271144061ccb";
constexpr std::string_view golden_receive_key = "6de1fcf0257bd876aec838051ee707c6a0187b2fe65ec9da05e6aea0f0318d29";
constexpr std::string_view golden_send_key = "ea5137135d2475b6eb5f4eb1c62bd05922cc37ab6a1f280f8a8e7a4774255ebd";

// Stands in for the system's random source. The copy takes 16 bytes, so out must have room for
// them.
bool golden_random(std::span<std::uint8_t> out) {
    std::copy(golden_desktop_nonce.begin(), golden_desktop_nonce.end(), out.begin());
    return true;
}

bool failing_random(std::span<std::uint8_t>) { return false; }

// A Hello as parse_hello would return it, with a proof that is right for golden_key. The device
// name and the pairing flag are not part of the proof.
ParsedHello golden_hello() {
    ParsedHello hello;
    hello.device_id = std::string(golden_device_id);
    hello.device_name = "Pixel 8";
    hello.pairing = true;
    hello.nonce = golden_phone_nonce;
    hello.proof = test::from_hex(golden_phone_proof);
    return hello;
}

// Joins the parts separately from transcript_mac, so that openssl gets its message without going
// through the code under test.
std::vector<std::uint8_t> joined(std::initializer_list<std::span<const std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        if (it != parts.begin()) out.push_back(0);
        out.insert(out.end(), it->begin(), it->end());
    }
    return out;
}

// Runs the openssl command-line tool and returns its output as lower-case hex
// digits only (it prints upper case, the KDF with colons).
std::string openssl_hex(const std::string& arguments) {
    // Error output is joined to the normal output so that a failure message ends up in the text
    // the test prints.
    std::string command = "openssl " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "popen failed";
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // Failures come back as text that cannot equal a golden value, so the calling EXPECT_EQ fails
    // and shows the reason.
    if (pclose(pipe) != 0) return "openssl failed: " + out;
    std::string hex;
    for (char c : out)
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

std::string openssl_hmac(std::span<const std::uint8_t> message) {
    std::string path = testing::TempDir() + "phone_transcript.bin";
    // The message goes through a file because it holds zero bytes, which a command line cannot
    // carry. The stream is a temporary, so the file is flushed and closed at the end of this
    // statement, before openssl reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(message.data()),
                                                static_cast<std::streamsize>(message.size()));
    return openssl_hex("mac -digest SHA256 -macopt hexkey:" + to_hex(golden_key) + " -in " + path + " HMAC");
}

std::string openssl_hkdf(std::string_view info) {
    // Phone nonce first, the same order as the salt in accept_hello.
    std::string salt = to_hex(golden_phone_nonce) + to_hex(golden_desktop_nonce);
    return openssl_hex("kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt hexkey:" + to_hex(golden_key) +
                       " -kdfopt hexsalt:" + salt + " -kdfopt hexinfo:" + to_hex(label_bytes(info)) + " HKDF");
}

std::span<const std::uint8_t> bytes(std::string_view text) { return label_bytes(text); }

TEST(Handshake, GoldenTranscriptMatchesTheOpensslTool) {
    auto hello_transcript = joined({bytes(hello_proof_label), bytes(golden_device_id), golden_phone_nonce});
    auto welcome_transcript =
        joined({bytes(welcome_proof_label), bytes(golden_device_id), golden_phone_nonce, golden_desktop_nonce});
    // The label has 14 bytes, the id 10 and the nonce 16; with two separators that makes 42.
    ASSERT_EQ(hello_transcript.size(), 14u + 1 + 10 + 1 + 16);

    EXPECT_EQ(openssl_hmac(hello_transcript), golden_phone_proof);
    EXPECT_EQ(openssl_hmac(welcome_transcript), golden_welcome_proof);
    EXPECT_EQ(openssl_hkdf(phone_to_desktop_label), golden_receive_key);
    EXPECT_EQ(openssl_hkdf(desktop_to_phone_label), golden_send_key);

    EXPECT_EQ(to_hex(transcript_mac(golden_key, {bytes(hello_proof_label), bytes(golden_device_id), golden_phone_nonce})),
              golden_phone_proof);

    auto accepted = accept_hello(golden_hello(), golden_key, "DESKTOP-01", golden_random);
    ASSERT_TRUE(accepted.ok());
    // Compares the whole text, so key order and spacing count as well. The nonce's 16 bytes become
    // 22 characters without padding, and its "-" shows the URL-safe alphabet.
    EXPECT_EQ(accepted->welcome,
              R"({"type":"welcome","v":1,"desktop_name":"DESKTOP-01","nonce":"sLGys7S1tre4ubq7vL2-vw",)"
              R"("proof":"4jiTNBVQQBAnp8wCvYQ25ALEwzjben-3ZaonEUQGHMs"})");
    EXPECT_EQ(encode_base64url(test::from_hex(golden_welcome_proof)), "4jiTNBVQQBAnp8wCvYQ25ALEwzjben-3ZaonEUQGHMs");
    EXPECT_EQ(to_hex(accepted->keys.receive_key), golden_receive_key);
    EXPECT_EQ(to_hex(accepted->keys.send_key), golden_send_key);
    EXPECT_EQ(accepted->keys.send_counter, 0u);
    EXPECT_EQ(accepted->keys.receive_counter, 0u);
}

TEST(Handshake, TranscriptMacPutsZeroBytesOnlyBetweenParts) {
    auto a = test::bytes_of("a"), b = test::bytes_of("bc"), empty = std::vector<std::uint8_t>{};
    // The explicit length 4 keeps the zero byte, where a plain C string would end after "a".
    EXPECT_EQ(transcript_mac(golden_key, {a, b}), hmac_sha256(golden_key, test::bytes_of(std::string("a\0bc", 4))));
    EXPECT_EQ(transcript_mac(golden_key, {a}), hmac_sha256(golden_key, a));
    // An empty part still counts as a part, so two zero bytes stand side by side.
    EXPECT_EQ(transcript_mac(golden_key, {a, empty, b}),
              hmac_sha256(golden_key, test::bytes_of(std::string("a\0\0bc", 5))));
}

TEST(Handshake, WrongProofsFailWithoutAWelcome) {
    struct Case {
        std::string_view name;
        void (*spoil)(ParsedHello&);
    };
    // Each row spoils one thing in a good Hello. The first three change the proof's length, the
    // next two flip a single bit at either end, and the last two leave the proof alone but change
    // what it was computed over.
    const Case cases[] = {
        {"proof of 31 bytes", [](ParsedHello& h) { h.proof.pop_back(); }},
        {"proof of 33 bytes", [](ParsedHello& h) { h.proof.push_back(0); }},
        {"empty proof", [](ParsedHello& h) { h.proof.clear(); }},
        {"last proof byte changed", [](ParsedHello& h) { h.proof.back() ^= 1; }},
        {"first proof byte changed", [](ParsedHello& h) { h.proof.front() ^= 0x80; }},
        {"other device id", [](ParsedHello& h) { h.device_id = "pixel-8_a2"; }},
        {"other nonce", [](ParsedHello& h) { h.nonce[15] ^= 1; }},
    };
    for (const auto& c : cases) {
        // A new copy for each row, so that one row's damage does not carry over to the next.
        ParsedHello hello = golden_hello();
        c.spoil(hello);
        auto accepted = accept_hello(hello, golden_key, "DESKTOP-01", golden_random);
        ASSERT_FALSE(accepted.ok()) << c.name;
        EXPECT_EQ(accepted.error(), PhoneLinkError::AuthFailed) << c.name;
    }
    // One flipped bit in the key is enough to make the phone's proof wrong.
    SymmetricKey other_key = golden_key;
    other_key[0] ^= 1;
    EXPECT_FALSE(accept_hello(golden_hello(), other_key, "DESKTOP-01", golden_random).ok());
}

TEST(Handshake, FailedRandomDrawFailsInsteadOfUsingAFixedNonce) {
    // The proof is right here, so the error can only come from the failed draw.
    auto accepted = accept_hello(golden_hello(), golden_key, "DESKTOP-01", failing_random);
    ASSERT_FALSE(accepted.ok());
    EXPECT_EQ(accepted.error(), PhoneLinkError::RandomUnavailable);
}

TEST(Handshake, SameHelloTwiceGivesNewNoncesProofsAndKeys) {
    // Without a fourth argument the nonce comes from fill_random. It enters both the welcome proof
    // and the HKDF salt, so the same Hello must give a different Welcome and different keys each
    // time.
    auto first = accept_hello(golden_hello(), golden_key, "DESKTOP-01");
    auto second = accept_hello(golden_hello(), golden_key, "DESKTOP-01");
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    EXPECT_NE(first->welcome, second->welcome);
    EXPECT_NE(first->keys.send_key, second->keys.send_key);
    EXPECT_NE(first->keys.receive_key, second->keys.receive_key);
    EXPECT_NE(first->keys.send_key, first->keys.receive_key);
}

TEST(Handshake, PhoneAndDesktopKeysSealForEachOther) {
    auto accepted = accept_hello(golden_hello(), golden_key, "DESKTOP-01", golden_random);
    ASSERT_TRUE(accepted.ok());
    ConnectionKeys desktop = accepted->keys;
    // The phone derives the same keys with the roles swapped.
    ConnectionKeys phone;
    // The salt is built by hand rather than taken from accept_hello, so the test also pins the
    // order of the nonces that a phone has to follow.
    std::array<std::uint8_t, 32> salt{};
    std::copy(golden_phone_nonce.begin(), golden_phone_nonce.end(), salt.begin());
    std::copy(golden_desktop_nonce.begin(), golden_desktop_nonce.end(), salt.begin() + 16);
    // The phone sends with the key that the desktop receives with, and the other way round.
    hkdf_sha256(salt, golden_key, bytes(phone_to_desktop_label), phone.send_key);
    hkdf_sha256(salt, golden_key, bytes(desktop_to_phone_label), phone.receive_key);

    auto to_phone = seal_message(desktop, DesktopMessage{DesktopMessage::Pong{}});
    auto at_phone = open_message(phone, to_phone);
    ASSERT_TRUE(at_phone.ok());
    EXPECT_EQ(test::text_of(*at_phone), R"({"type":"pong"})");

    auto to_desktop = seal_plaintext(phone, test::bytes_of(R"({"type":"ping"})"));
    EXPECT_TRUE(open_message(desktop, to_desktop).ok());
    // What the desktop sealed for the phone never opens as coming from the phone.
    ConnectionKeys desktop_again = accepted->keys;
    // A fresh copy of the accepted keys is used, so what the earlier calls did to desktop cannot
    // be the reason for the refusal.
    EXPECT_FALSE(open_message(desktop_again, to_phone).ok());
}

TEST(DeviceName, CleaningDropsControlsCutsThenTrims) {
    struct Case {
        std::string name;
        std::string cleaned;
    };
    // The rows pin the order of the steps. Ten spaces and 70 letters are cut to 64 characters
    // first and trimmed after that, which leaves 54 letters. In the last row the emoji is the 64th
    // character and stays whole with its four bytes, while the "f" after it is dropped.
    const Case cases[] = {
        {"\x07Pixel\xc2\x85 8", "Pixel 8"},
        {"   ", ""},
        {std::string(80, 'a'), std::string(64, 'a')},
        {std::string(10, ' ') + std::string(70, 'b'), std::string(54, 'b')},
        {"\tGalaxy\x7f S24\n", "Galaxy S24"},
        {std::string("A\0B", 3), "AB"},
        {"\xe2\x80\x83Ph\xc3\xb6ne\xe2\x80\x83", "Ph\xc3\xb6ne"},
        // Controls do not count towards the 64.
        {std::string(10, '\x01') + std::string(64, 'c') + "d", std::string(64, 'c')},
        {std::string(63, 'e') + "\xf0\x9f\x93\xb1" + "f", std::string(63, 'e') + "\xf0\x9f\x93\xb1"},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_device_name(c.name), c.cleaned) << c.name;
}

} // namespace
} // namespace pivra

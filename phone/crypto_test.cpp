/*
 * Checks the digest, MAC, key derivation and AEAD functions mostly by comparing their output, as
 * lower-case hex, with published vectors. Sealing is also compared with direct OpenSSL calls,
 * because the vectors are too short to show how longer data is worked through. Two tests take
 * their nonce from sealing_nonce, so a change to the nonce layout of the link fails here too. The
 * tests share no state and can run in any order. Where later lines use a result, ASSERT stops the
 * test first, since a failed open or draw leaves nothing usable.
 */
#include "phone/crypto.h"

#include "phone/sealing.h"
#include "phone/test_bytes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace pivra {
namespace {

using test::from_hex;
using test::to_hex;

// The key and message own their bytes, but the expected value is only a view. It must point at a
// string literal or at something else that outlives the case.
struct HmacCase {
    std::vector<std::uint8_t> key;
    std::vector<std::uint8_t> message;
    std::string_view mac;
};

TEST(Crypto, HmacSha256MatchesRfc4231) {
    // SHA-256 works in 64-byte blocks, and HMAC first hashes a key longer than one block. The two
    // cases with this 131-byte key cover that path; the shorter keys are padded instead.
    const std::vector<std::uint8_t> long_key(131, 0xaa);
    const HmacCase cases[] = {
        {std::vector<std::uint8_t>(20, 0x0b), test::bytes_of("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {test::bytes_of("Jefe"), test::bytes_of("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::vector<std::uint8_t>(20, 0xaa), std::vector<std::uint8_t>(50, 0xdd),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {from_hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::vector<std::uint8_t>(50, 0xcd),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {long_key, test::bytes_of("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {long_key,
         test::bytes_of("This is a test using a larger than block-size key and a larger than block-size data. "
                        "The key needs to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the expected MAC printed on
    // failure tells which case it was.
    for (const auto& c : cases) EXPECT_EQ(to_hex(hmac_sha256(c.key, c.message)), c.mac);
}

TEST(Crypto, Sha256MatchesFips180Examples) {
    // An empty message still has a digest, that of the padding alone, so an empty span is valid
    // input.
    EXPECT_EQ(to_hex(sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(to_hex(sha256(test::bytes_of("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes leave too little room in the first 64-byte block for the padding marker and
    // the 8-byte length (56 + 1 + 8 = 65), so the padding runs into a second block.
    EXPECT_EQ(to_hex(sha256(test::bytes_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Crypto, HkdfSha256MatchesRfc5869CaseOne) {
    // The length of the output comes from the size of this vector. 42 bytes need two rounds of the
    // 32-byte expand step, with only 10 bytes used of the second.
    std::vector<std::uint8_t> okm(42);
    // The order is salt, key material, info. All three are byte spans, so the compiler would not
    // notice a swap; only the expected value below does.
    hkdf_sha256(from_hex("000102030405060708090a0b0c"), std::vector<std::uint8_t>(22, 0x0b),
                from_hex("f0f1f2f3f4f5f6f7f8f9"), okm);
    EXPECT_EQ(to_hex(okm), "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
}

TEST(Crypto, ChaCha20Poly1305MatchesRfc8439Section282) {
    auto key = test::array_from_hex<32>("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    auto nonce = test::array_from_hex<12>("070000004041424344454647");
    auto aad = from_hex("50515253c0c1c2c3c4c5c6c7");
    auto plaintext = test::bytes_of(
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen "
        "would be it.");
    // The last literal is the 16-byte tag; the ones before it are the ciphertext, which is as long
    // as the plaintext. The associated data is authenticated but does not appear in the output.
    const std::string expected =
        "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b1a71de0a"
        "9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc3ff4def08e4b7a9d"
        "e576d26586cec64b6116"
        "1ae10b594f09e26a7e902ecbd0600691";

    // The size has to be exact: 114 bytes of text plus the tag make 130.
    std::vector<std::uint8_t> sealed(plaintext.size() + aead_tag_size);
    chacha20_poly1305_seal(key, nonce, aad, plaintext, sealed);
    EXPECT_EQ(to_hex(sealed), expected);

    std::vector<std::uint8_t> opened(plaintext.size());
    ASSERT_TRUE(chacha20_poly1305_open(key, nonce, aad, sealed, opened));
    EXPECT_EQ(opened, plaintext);
}

// The appendix's nonce is 4 zero bytes and then 01..08: exactly the nonce the
// link builds for the counter 0x0102030405060708, so the vector also pins the
// counter's byte order.
TEST(Crypto, Rfc8439AppendixA5OpensThroughTheLinkNonce) {
    auto key = test::array_from_hex<32>("1c9240a5eb55d38af333888604f6b5f0473917c1402b80099dca5cbc207075c0");
    AeadNonce nonce = sealing_nonce(0x0102030405060708ull);
    // A mismatch here points at the nonce layout, before the failing open below could be blamed on
    // the cipher.
    EXPECT_EQ(to_hex(nonce), "000000000102030405060708");
    auto aad = from_hex("f33388860000000000004e91");
    auto sealed = from_hex(
        "64a0861575861af460f062c79be643bd5e805cfd345cf389f108670ac76c8cb24c6cfc18755d43eea09ee94e382d26b0bdb7b73c"
        "321b0100d4f03b7f355894cf332f830e710b97ce98c8a84abd0b948114ad176e008d33bd60f982b1ff37c8559797a06ef4f0ef61"
        "c186324e2b3506383606907b6a7c02b0f9f6157b53c867e4b9166c767b804d46a59b5216cde7a4e99040c5a40433225ee282a1b0"
        "a06c523eaf4534d7f83fa1155b0047718cbc546a0d072b04b3564eea1b422273f548271a0bb2316053fa76991955ebd63159434e"
        "cebb4e466dae5a1073a6727627097a1049e617d91d361094fa68f0ff77987130305beaba2eda04df997b714d6c6f2c29a6ad5cb4"
        "022b02709b"
        "eead9d67890cbb22392336fea1851f38");
    // The subtraction is unsigned and would wrap for input shorter than a tag; the fixed vector
    // above is far longer.
    std::vector<std::uint8_t> opened(sealed.size() - aead_tag_size);
    ASSERT_TRUE(chacha20_poly1305_open(key, nonce, aad, sealed, opened));
    EXPECT_EQ(test::text_of(opened),
              "Internet-Drafts are draft documents valid for a maximum of six months and may be updated, replaced, "
              "or obsoleted by other documents at any time. It is inappropriate to use Internet-Drafts as "
              "reference material or to cite them other than as /\xe2\x80\x9cwork in progress./\xe2\x80\x9d");

    // The neighbouring counter and a changed tag both fail.
    EXPECT_FALSE(chacha20_poly1305_open(key, sealing_nonce(0x0102030405060709ull), aad, sealed, opened));
    // The tag is stored last, so this flip leaves the ciphertext as it was and only the tag
    // comparison can refuse it. It has to follow the checks that need the intact bytes.
    sealed.back() ^= 0x01;
    EXPECT_FALSE(chacha20_poly1305_open(key, nonce, aad, sealed, opened));
}

// Sealing works through the data in pieces; the result must be the one
// stream a single call gives, for sizes around the piece boundaries.
TEST(Crypto, SealingInPiecesMatchesOneCall) {
    auto key = test::array_from_hex<32>("1c9240a5eb55d38af333888604f6b5f0473917c1402b80099dca5cbc207075c0");
    AeadNonce nonce = sealing_nonce(42);
    auto aad = test::bytes_of("pivra-phone-v1");
    // 8191, 8192 and 8193 sit around the end of the first 8192-byte piece. 16448 is two pieces and
    // one 64-byte cipher block, and 65520 with its tag comes to exactly 65536 bytes.
    for (std::size_t size : {0u, 1u, 63u, 8191u, 8192u, 8193u, 16448u, 47088u, 65520u}) {
        std::vector<std::uint8_t> plaintext(size);
        // The factor is odd, so the pattern (7, 138, 13, ...) passes through all 256 byte values
        // before it repeats.
        for (std::size_t i = 0; i < size; ++i) plaintext[i] = static_cast<std::uint8_t>(i * 131 + 7);

        std::vector<std::uint8_t> sealed(size + aead_tag_size);
        chacha20_poly1305_seal(key, nonce, aad, plaintext, sealed);

        // The expected bytes come from OpenSSL directly, with the whole plaintext in one update.
        std::vector<std::uint8_t> reference(size + aead_tag_size);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int written = 0;
        ASSERT_EQ(EVP_EncryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, key.data(), nonce.data()), 1);
        // A null output pointer marks the input as associated data, which has to be supplied
        // before any plaintext.
        ASSERT_EQ(EVP_EncryptUpdate(ctx, nullptr, &written, aad.data(), static_cast<int>(aad.size())), 1);
        ASSERT_EQ(EVP_EncryptUpdate(ctx, reference.data(), &written, plaintext.data(), static_cast<int>(size)), 1);
        // The tag can be fetched only after the final call. That call adds no ciphertext for this
        // cipher, so the tag can go to the same position.
        ASSERT_EQ(EVP_EncryptFinal_ex(ctx, reference.data() + size, &written), 1);
        ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, reference.data() + size), 1);
        EVP_CIPHER_CTX_free(ctx);
        EXPECT_EQ(sealed, reference) << size;

        std::vector<std::uint8_t> opened(size);
        ASSERT_TRUE(chacha20_poly1305_open(key, nonce, aad, sealed, opened)) << size;
        EXPECT_EQ(opened, plaintext) << size;
        // Index 8192 is a ciphertext byte only for larger sizes; at exactly 8192 it would be the
        // first byte of the tag. With 8193 it is the last ciphertext byte.
        if (size > 8192) {
            sealed[8192] ^= 0x04;  // a flip in the second piece
            EXPECT_FALSE(chacha20_poly1305_open(key, nonce, aad, sealed, opened)) << size;
        }
    }
}

TEST(Crypto, ConstantTimeEqualComparesContentAndLength) {
    auto a = from_hex("00112233");
    EXPECT_TRUE(constant_time_equal(a, from_hex("00112233")));
    // The differences lie in the last byte here and in the first byte next, so neither end may be
    // skipped.
    EXPECT_FALSE(constant_time_equal(a, from_hex("00112232")));
    EXPECT_FALSE(constant_time_equal(a, from_hex("10112233")));
    // A matching prefix is not enough.
    EXPECT_FALSE(constant_time_equal(a, from_hex("001122")));
    EXPECT_TRUE(constant_time_equal({}, {}));
}

TEST(Crypto, RandomDrawsDiffer) {
    // Both arrays start as zeros, so a generator that reported success without writing would leave
    // them equal and fail the test. Two real 16-byte draws match with a chance of 1 in 2^128.
    std::array<std::uint8_t, 16> a{}, b{};
    ASSERT_TRUE(fill_random(a));
    ASSERT_TRUE(fill_random(b));
    EXPECT_NE(a, b);
}

} // namespace
} // namespace pivra

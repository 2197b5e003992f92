#include "core/base64/base64.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

struct Vector {
    std::string_view plain;
    std::string_view standard;
    std::string_view url;
};

// RFC 4648 section 10, plus bytes that differ between the two alphabets.
const Vector vectors[] = {
    {"", "", ""},
    {"f", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
    {"\xfb\xff\xbf", "+/+/", "-_-_"},
    {"\xfa", "+g==", "-g"},
};

TEST(Base64, EncodesAndDecodesKnownVectors) {
    for (const auto& v : vectors) {
        auto plain = bytes_of(v.plain);
        EXPECT_EQ(encode_base64(plain), v.standard);
        EXPECT_EQ(encode_base64url(plain), v.url);
        EXPECT_EQ(decode_base64(v.standard), plain) << v.standard;
        EXPECT_EQ(decode_base64url(v.url), plain) << v.url;
    }
}

TEST(Base64, RoundTripsEveryLengthAndByte) {
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(decode_base64(encode_base64(data)), data);
        EXPECT_EQ(decode_base64url(encode_base64url(data)), data);
        data.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    }
}

TEST(Base64, StandardFormRefusesMalformedText) {
    const std::string_view bad[] = {
        "Zg",        // padding missing
        "Zg=",       // padding short
        "Zg===",     // too much padding
        "Z===",      // one character cannot hold a byte
        "====",
        "Zm9=v",     // padding inside
        "Zg==Zg==",  // padding in the middle
        "Zh==",      // non-zero leftover bits (h = 33, low four bits 0001)
        "Zm9=",      // non-zero leftover bits (9 = 61, low two bits 01)
        "Zm9v\n",    // white space
        " Zm9v",
        "-_-_",      // URL alphabet
        std::string_view("Zm9v\0Zg==", 9),
    };
    for (auto text : bad) EXPECT_FALSE(decode_base64(text).has_value()) << text;
}

TEST(Base64, UrlFormRefusesMalformedText) {
    const std::string_view bad[] = {
        "Zg==",   // padded
        "Zm8=",
        "Z",      // impossible length
        "Zm9vY",
        "Zh",     // non-zero leftover bits
        "Zm9",
        "+/+/",   // standard alphabet
        "Zm9v ",
        "Zm=v",
    };
    for (auto text : bad) EXPECT_FALSE(decode_base64url(text).has_value()) << text;
}

TEST(Base64, EveryLastCharacterWithDataInUnusedBitsIsRefused) {
    // For a 16-byte value (22 characters) the last character keeps 2 data
    // bits; only 4 of the 64 characters are valid there.
    std::string text(21, 'A');
    int accepted = 0;
    for (char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_")) {
        if (decode_base64url(text + c)) ++accepted;
    }
    EXPECT_EQ(accepted, 4);
}

} // namespace
} // namespace pivra

/*
 * Tests how the JSON text of a handshake message is read, mostly through parse_hello. HelloText
 * builds a valid Hello that each case changes in one or two places, and outcome reduces the result
 * to an error or nothing. Two further tests follow a parsed Hello into its fields and on into
 * accept_hello, and the last two cover the Welcome through read_handshake and write_welcome.
 */
#include "phone/handshake.h"

#include "phone/test_bytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace pivra {
namespace {

// A Hello written key by key, so that each case changes one raw value,
// removes a key or adds one.
struct HelloText {
    // The values are raw JSON, so strings carry their own quotes. Id, nonce and proof are those of
    // the golden transcript, which is why accept_hello takes this Hello under the golden key.
    std::vector<std::pair<std::string, std::string>> members = {
        {"type", R"("hello")"},
        {"v", "1"},
        {"device_id", R"("pixel-8_a1")"},
        {"device_name", R"("Pixel 8")"},
        {"pairing", "true"},
        {"nonce", R"("oKGio6SlpqeoqaqrrK2urw")"},
        {"proof", R"("CA8aMWKoVklwLsBXaPgnxeaYdVbWTc1lQPk5qseMJ_w")"},
    };

    // Expects the key to be present once: a key that is absent changes nothing, and raw is moved
    // into the match. Returning the object lets calls be chained on a temporary, as long as text()
    // is called in the same expression.
    HelloText& set(std::string_view key, std::string raw) {
        for (auto& m : members)
            if (m.first == key) m.second = std::move(raw);
        return *this;
    }
    HelloText& remove(std::string_view key) {
        std::erase_if(members, [&](const auto& m) { return m.first == key; });
        return *this;
    }
    // Appends without looking for the key, which is how the cases with a key given twice are made.
    HelloText& add(std::string key, std::string raw) {
        members.emplace_back(std::move(key), std::move(raw));
        return *this;
    }
    std::string text() const {
        std::string out = "{";
        for (const auto& [key, raw] : members) {
            // Only "{" has been written before the first member, so a size of 1 means that no
            // comma is needed yet.
            if (out.size() > 1) out += ',';
            out += '"' + key + "\":" + raw;
        }
        return out + '}';
    }
};

// Only adds quotes. The text must not hold characters that JSON wants escaped.
std::string as_json_string(std::string_view text) { return '"' + std::string(text) + '"'; }

// A depth of 2 gives "[[]]".
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// No value means that the Hello was accepted.
std::optional<PhoneLinkError> outcome(const std::string& text) {
    auto parsed = parse_hello(test::bytes_of(text));
    if (parsed) return std::nullopt;
    return parsed.error();
}

// Pins which error wins when more than one thing is wrong. A Hello that reads as JSON with the
// right types is judged by its version first, so v 2 with a bad nonce is UnsupportedVersion. A v
// that is no whole number from 0 to 255 fails earlier, in the reading itself, and is BadMessage.
TEST(HelloReader, ChecksInOrderAndNamesTheFirstFailure) {
    constexpr auto bad = PhoneLinkError::BadMessage;
    constexpr auto version = PhoneLinkError::UnsupportedVersion;
    struct Case {
        std::string name;
        std::string text;
        std::optional<PhoneLinkError> error;
    };
    // For the nonce rows: 16 bytes are 128 bits, so 21 characters carry 126 and the 22nd carries
    // the last 2 with 4 spare bits. "w" is 48, or 110000, with its spare bits zero; "x" is 49 and
    // leaves one set, so it is refused. The rows of 20, 23 and 24 characters decode to 15, 17 and
    // 18 bytes and fail on the size instead. Proofs may have any size, so only their encoding can
    // fail here.
    const Case cases[] = {
        {"valid", HelloText().text(), std::nullopt},
        {"keys in another order", R"({"proof":"CA8aMWKoVklwLsBXaPgnxeaYdVbWTc1lQPk5qseMJ_w","nonce":"oKGio6SlpqeoqaqrrK2urw",)"
                                  R"("pairing":false,"device_name":"","device_id":"x","v":1,"type":"hello"})",
         std::nullopt},
        {"white space around and inside", " \t\n" + HelloText().text() + "\r\n ", std::nullopt},
        {"unknown key ignored", HelloText().add("model", R"({"a":[1,2,{"b":null}]})").text(), std::nullopt},

        // The version is tested before anything of the content.
        {"v 2", HelloText().set("v", "2").text(), version},
        {"v 0", HelloText().set("v", "0").text(), version},
        {"v 255", HelloText().set("v", "255").text(), version},
        {"v 2 with a 70-character id", HelloText().set("v", "2").set("device_id", as_json_string(std::string(70, 'a'))).text(),
         version},
        {"v 2 with a bad nonce", HelloText().set("v", "2").set("nonce", R"("x")").text(), version},
        {"v 256", HelloText().set("v", "256").text(), bad},
        {"v 300", HelloText().set("v", "300").text(), bad},
        {"v -1", HelloText().set("v", "-1").text(), bad},
        {"v as a string", HelloText().set("v", R"("1")").text(), bad},
        {"v 1.0", HelloText().set("v", "1.0").text(), bad},
        {"v 1e0", HelloText().set("v", "1e0").text(), bad},
        {"v null", HelloText().set("v", "null").text(), bad},

        {"id of 64", HelloText().set("device_id", as_json_string(std::string(64, 'Z'))).text(), std::nullopt},
        {"id of 65", HelloText().set("device_id", as_json_string(std::string(65, 'Z'))).text(), bad},
        {"empty id", HelloText().set("device_id", R"("")").text(), bad},
        {"id with a full stop", HelloText().set("device_id", R"("pixel.8")").text(), bad},
        {"id with a space", HelloText().set("device_id", R"("pixel 8")").text(), bad},
        {"id with a letter outside ASCII", HelloText().set("device_id", "\"pix\xc3\xa9l\"").text(), bad},
        {"id as a number", HelloText().set("device_id", "8").text(), bad},

        {"nonce padded", HelloText().set("nonce", R"("oKGio6SlpqeoqaqrrK2urw==")").text(), bad},
        {"nonce of 21 characters", HelloText().set("nonce", R"("oKGio6SlpqeoqaqrrK2ur")").text(), bad},
        {"nonce of 23 characters", HelloText().set("nonce", R"("oKGio6SlpqeoqaqrrK2urwA")").text(), bad},
        {"nonce with leftover bits", HelloText().set("nonce", R"("oKGio6SlpqeoqaqrrK2urx")").text(), bad},
        {"nonce in the standard alphabet", HelloText().set("nonce", R"("oKGio6SlpqeoqaqrrK2+rw")").text(), bad},
        {"nonce of 15 bytes", HelloText().set("nonce", R"("oKGio6SlpqeoqaqrrK2u")").text(), bad},
        {"nonce of 18 bytes", HelloText().set("nonce", R"("oKGio6SlpqeoqaqrrK2ur7Cx")").text(), bad},

        {"proof of 31 bytes passes", HelloText().set("proof", R"("CA8aMWKoVklwLsBXaPgnxeaYdVbWTc1lQPk5qseMJw")").text(),
         std::nullopt},
        {"empty proof passes", HelloText().set("proof", R"("")").text(), std::nullopt},
        {"proof padded", HelloText().set("proof", R"("CA8aMWKoVklwLsBXaPgnxeaYdVbWTc1lQPk5qseMJ_w=")").text(), bad},
        {"proof with leftover bits", HelloText().set("proof", R"("CA8aMWKoVklwLsBXaPgnxeaYdVbWTc1lQPk5qseMJ_x")").text(),
         bad},

        {"pairing missing", HelloText().remove("pairing").text(), bad},
        {"pairing as a string", HelloText().set("pairing", R"("true")").text(), bad},
        {"pairing null", HelloText().set("pairing", "null").text(), bad},
        {"device_name null", HelloText().set("device_name", "null").text(), bad},
        {"device_name missing", HelloText().remove("device_name").text(), bad},
        {"nonce twice", HelloText().add("nonce", R"("oKGio6SlpqeoqaqrrK2urw")").text(), bad},
        {"type twice", HelloText().add("type", R"("hello")").text(), bad},
        {"type missing", HelloText().remove("type").text(), bad},
        {"type unknown", HelloText().set("type", R"("hi")").text(), bad},
        {"type in capitals", HelloText().set("type", R"("HELLO")").text(), bad},
        {"a Welcome", R"({"type":"welcome","v":1,"desktop_name":"PC","nonce":"oKGio6SlpqeoqaqrrK2urw","proof":""})", bad},

        {"trailing text", HelloText().text() + " x", bad},
        {"a second object", HelloText().text() + "{}", bad},
        {"an array", "[" + HelloText().text() + "]", bad},
        {"empty frame", "", bad},
        {"bad UTF-8 in a string", HelloText().set("device_name", "\"Pixel \xff\"").text(), bad},
        // The Hello object is one level of nesting.
        {"nested at the limit", HelloText().add("x", nested_arrays(126)).text(), std::nullopt},
        {"nested one past the limit", HelloText().add("x", nested_arrays(127)).text(), bad},
    };
    // The text is printed with the name, because many rows differ in a single character.
    for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.error) << c.name << ": " << c.text;
}

TEST(HelloReader, DecodesTheFieldsAndCleansTheName) {
    auto parsed = parse_hello(test::bytes_of(HelloText().set("device_name", R"("\u0007  Pixel\u0085 8 ")").text()));
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->device_id, "pixel-8_a1");
    EXPECT_EQ(parsed->device_name, "Pixel 8");
    EXPECT_TRUE(parsed->pairing);
    // The decoded bytes, not the Base64 text, go into the proof and the salt, so they are compared
    // in hex.
    EXPECT_EQ(test::to_hex(parsed->nonce), "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
    EXPECT_EQ(test::to_hex(parsed->proof), "080f1a3162a85649702ec05768f827c5e6987556d64dcd6540f939aac78c27fc");
}

TEST(HelloReader, ProofsOfTheWrongLengthFailAuthentication) {
    // The golden key, under which the unchanged proof in HelloText is valid.
    const SymmetricKey key = test::array_from_hex<32>("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    // The proof of the golden transcript, then cut by one byte and grown by one.
    const std::pair<std::string_view, std::optional<PhoneLinkError>> proofs[] = {
        {"CA8aMWKoVklwLsBXaPgnxeaYdVbWTc1lQPk5qseMJ_w", std::nullopt},
        {"CA8aMWKoVklwLsBXaPgnxeaYdVbWTc1lQPk5qseMJw", PhoneLinkError::AuthFailed},
        {"CA8aMWKoVklwLsBXaPgnxeaYdVbWTc1lQPk5qseMJ_wA", PhoneLinkError::AuthFailed},
    };
    // The three proofs have 32, 31 and 33 bytes. Each one must get through parse_hello, so that a
    // wrong length is reported as AuthFailed and not as BadMessage.
    for (const auto& [proof, error] : proofs) {
        auto parsed = parse_hello(test::bytes_of(HelloText().set("proof", as_json_string(proof)).text()));
        ASSERT_TRUE(parsed.ok()) << proof;
        // The system's random source will do here, since the phone's proof does not cover the
        // desktop's nonce.
        auto accepted = accept_hello(*parsed, key, "PC");
        EXPECT_EQ(accepted.ok() ? std::nullopt : std::optional(accepted.error()), error) << proof;
    }
}

TEST(HandshakeReader, ReadsAWelcomeWithTheSameRules) {
    // "p" and "n" are accepted because read_handshake only checks the JSON: it neither decodes
    // Base64 nor compares the version.
    auto welcome = read_handshake(
        R"({"proof":"p","nonce":"n","desktop_name":"DESKTOP-01","v":1,"type":"welcome","extra":[true]})");
    ASSERT_TRUE(welcome.ok());
    // Points into welcome, which has to stay alive while w is used.
    const auto* w = std::get_if<Handshake::Welcome>(&welcome->value);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->desktop_name, "DESKTOP-01");
    EXPECT_EQ(w->v, 1);

    // The first text lacks the proof; the second gives v twice with the same value, which is
    // refused all the same.
    EXPECT_FALSE(read_handshake(R"({"type":"welcome","v":1,"desktop_name":"PC","nonce":"n"})").ok());
    EXPECT_FALSE(read_handshake(R"({"type":"welcome","v":1,"v":1,"desktop_name":"PC","nonce":"n","proof":"p"})").ok());
}

TEST(HandshakeReader, WrittenWelcomeReadsBack) {
    // The quotes and the line break have to be escaped by the writer and restored by the reader,
    // and the "ü" has to survive as UTF-8. The short proof is fine because both sides treat it as
    // plain text.
    Handshake::Welcome welcome{1, "Büro \"PC\"\n", "sLGys7S1tre4ubq7vL2-vw", "4jiT"};
    auto read = read_handshake(write_welcome(welcome));
    ASSERT_TRUE(read.ok());
    const auto* w = std::get_if<Handshake::Welcome>(&read->value);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->desktop_name, welcome.desktop_name);
    EXPECT_EQ(w->nonce, welcome.nonce);
    EXPECT_EQ(w->proof, welcome.proof);
}

} // namespace
} // namespace pivra

/*
 * Implements the desktop's side of the opening exchange. parse_hello turns the first frame into a
 * ParsedHello by way of read_handshake, without needing a key; accept_hello then checks the proof
 * under the shared key, draws the desktop's nonce, and returns the Welcome text with the two
 * direction keys. Both proofs come from transcript_mac, with a different label for each side.
 */
#include "phone/handshake.h"

#include "core/base64/base64.h"
#include "core/json/json_parser.h"
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "phone/device_name.h"
#include "phone/json_tag.h"
#include "phone/link_labels.h"

namespace pivra {
namespace {

// The order matters: read_handshake takes index 0 as a Hello and the other index as a Welcome.
constexpr std::array<std::string_view, 2> handshake_tags = {"hello", "welcome"};
constexpr std::size_t max_device_id_size = 64;

bool is_device_id_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool is_valid_device_id(std::string_view id) {
    if (id.empty() || id.size() > max_device_id_size) return false;
    for (char c : id)
        if (!is_device_id_char(c)) return false;
    return true;
}

// Borrows the characters, so the text must outlive the span.
std::span<const std::uint8_t> text_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

Result<Handshake, JsonError> read_handshake(std::string_view text) {
    auto parsed = parse_json(text);
    if (!parsed) return parsed.take_error();
    auto tag = read_type_tag(*parsed, handshake_tags);
    if (!tag) return tag.take_error();
    if (*tag == 0) {
        static constexpr std::string_view keys[] = {"type", "v", "device_id", "device_name", "pairing", "nonce", "proof"};
        JsonObjectReader r(*parsed, "struct Hello", keys, UnknownKeys::skip);
        Handshake::Hello hello;
        // A value that cannot be read falls back to a default here so that reading can go on;
        // finish decides whether the message is returned or an error.
        hello.v = r.get("v", Need::required, read_u8).value_or(0);
        hello.device_id = r.get("device_id", Need::required, read_string).value_or("");
        hello.device_name = r.get("device_name", Need::required, read_string).value_or("");
        hello.pairing = r.get("pairing", Need::required, read_bool).value_or(false);
        hello.nonce = r.get("nonce", Need::required, read_string).value_or("");
        hello.proof = r.get("proof", Need::required, read_string).value_or("");
        return r.finish(Handshake{std::move(hello)});
    }
    static constexpr std::string_view keys[] = {"type", "v", "desktop_name", "nonce", "proof"};
    JsonObjectReader r(*parsed, "struct Welcome", keys, UnknownKeys::skip);
    Handshake::Welcome welcome;
    welcome.v = r.get("v", Need::required, read_u8).value_or(0);
    welcome.desktop_name = r.get("desktop_name", Need::required, read_string).value_or("");
    welcome.nonce = r.get("nonce", Need::required, read_string).value_or("");
    welcome.proof = r.get("proof", Need::required, read_string).value_or("");
    return r.finish(Handshake{std::move(welcome)});
}

Result<ParsedHello, PhoneLinkError> parse_hello(std::span<const std::uint8_t> frame) {
    auto read = read_handshake(std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
    if (!read) return PhoneLinkError::BadMessage;
    const auto* hello = std::get_if<Handshake::Hello>(&read->value);
    if (!hello) return PhoneLinkError::BadMessage;
    // Tested before the id, nonce and proof, so a phone with another version hears about the
    // version even if its other values break today's rules. The JSON shape comes first, though: v
    // 256 does not fit read_u8 and ends as BadMessage.
    if (hello->v != protocol_version) return PhoneLinkError::UnsupportedVersion;
    if (!is_valid_device_id(hello->device_id)) return PhoneLinkError::BadMessage;
    auto nonce = decode_base64url(hello->nonce);
    // The exact size also keeps the copy into the fixed 16-byte array below within bounds.
    if (!nonce || nonce->size() != handshake_nonce_size) return PhoneLinkError::BadMessage;
    auto proof = decode_base64url(hello->proof);
    // Only the encoding is checked. A proof of the wrong length passes here and becomes AuthFailed
    // in accept_hello.
    if (!proof) return PhoneLinkError::BadMessage;

    ParsedHello parsed;
    parsed.device_id = hello->device_id;
    parsed.device_name = clean_device_name(hello->device_name);
    parsed.pairing = hello->pairing;
    std::copy(nonce->begin(), nonce->end(), parsed.nonce.begin());
    parsed.proof = std::move(*proof);
    return parsed;
}

Sha256Digest transcript_mac(const SymmetricKey& key, std::initializer_list<std::span<const std::uint8_t>> parts) {
    std::vector<std::uint8_t> joined;
    bool first = true;
    for (auto part : parts) {
        // The zero byte marks where one part ends, so "a","bc" and "ab","c" give different input.
        // Empty parts get their separators too.
        if (!first) joined.push_back(0);
        joined.insert(joined.end(), part.begin(), part.end());
        first = false;
    }
    auto mac = hmac_sha256(key, joined);
    wipe_secret(joined);
    return mac;
}

// The keys are written in a fixed order, which the golden test compares as text.
std::string write_welcome(const Handshake::Welcome& welcome) {
    JsonWriter w;
    w.begin_object();
    w.key("type");
    w.string("welcome");
    w.key("v");
    w.unsigned_integer(welcome.v);
    w.key("desktop_name");
    w.string(welcome.desktop_name);
    w.key("nonce");
    w.string(welcome.nonce);
    w.key("proof");
    w.string(welcome.proof);
    w.end_object();
    return w.take();
}

Result<AcceptedHello, PhoneLinkError> accept_hello(const ParsedHello& hello, const SymmetricKey& key,
                                                   std::string_view desktop_name, RandomFill random) {
    // The proof covers the id and the nonce, so changing either one in the Hello makes it fail. It
    // is checked before a nonce is drawn or a key derived.
    Sha256Digest expected = transcript_mac(key, {label_bytes(hello_proof_label), text_bytes(hello.device_id), hello.nonce});
    // constant_time_equal refuses other lengths without looking at the bytes.
    if (!constant_time_equal(expected, hello.proof)) return PhoneLinkError::AuthFailed;

    std::array<std::uint8_t, handshake_nonce_size> desktop_nonce{};
    if (!random(desktop_nonce)) return PhoneLinkError::RandomUnavailable;

    // Covers both nonces, which ties the desktop's answer to this one Hello.
    Sha256Digest proof = transcript_mac(
        key, {label_bytes(welcome_proof_label), text_bytes(hello.device_id), hello.nonce, desktop_nonce});

    // The phone's nonce fills bytes 0 to 15 and the desktop's 16 to 31. The phone must join them
    // in the same order or its keys will differ.
    std::array<std::uint8_t, 2 * handshake_nonce_size> salt{};
    std::copy(hello.nonce.begin(), hello.nonce.end(), salt.begin());
    std::copy(desktop_nonce.begin(), desktop_nonce.end(), salt.begin() + handshake_nonce_size);
    AcceptedHello accepted;
    // Directions are named from the wire, so what the phone sends is what the desktop receives.
    // Only the label separates the two keys.
    hkdf_sha256(salt, key, label_bytes(phone_to_desktop_label), accepted.keys.receive_key);
    hkdf_sha256(salt, key, label_bytes(desktop_to_phone_label), accepted.keys.send_key);

    accepted.welcome = write_welcome({protocol_version, std::string(desktop_name), encode_base64url(desktop_nonce),
                                      encode_base64url(proof)});
    return accepted;
}

} // namespace pivra

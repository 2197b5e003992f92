#include "phone/handshake.h"

#include "core/base64/base64.h"
#include "phone/compact_json.h"
#include "phone/link_labels.h"

namespace pivra {
namespace {

std::span<const std::uint8_t> text_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

Sha256Digest transcript_mac(const SymmetricKey& key, std::initializer_list<std::span<const std::uint8_t>> parts) {
    std::vector<std::uint8_t> joined;
    bool first = true;
    for (auto part : parts) {
        if (!first) joined.push_back(0);
        joined.insert(joined.end(), part.begin(), part.end());
        first = false;
    }
    auto mac = hmac_sha256(key, joined);
    wipe_secret(joined);
    return mac;
}

std::string write_welcome(const Handshake::Welcome& welcome) {
    std::string out = "{\"type\":\"welcome\",\"v\":";
    append_json_uint(out, welcome.v);
    out += ",\"desktop_name\":";
    append_json_string(out, welcome.desktop_name);
    out += ",\"nonce\":";
    append_json_string(out, welcome.nonce);
    out += ",\"proof\":";
    append_json_string(out, welcome.proof);
    out += '}';
    return out;
}

Result<AcceptedHello, PhoneLinkError> accept_hello(const ParsedHello& hello, const SymmetricKey& key,
                                                   std::string_view desktop_name, RandomFill random) {
    Sha256Digest expected = transcript_mac(key, {label_bytes(hello_proof_label), text_bytes(hello.device_id), hello.nonce});
    // constant_time_equal refuses other lengths without looking at the bytes.
    if (!constant_time_equal(expected, hello.proof)) return PhoneLinkError::AuthFailed;

    std::array<std::uint8_t, handshake_nonce_size> desktop_nonce{};
    if (!random(desktop_nonce)) return PhoneLinkError::RandomUnavailable;

    Sha256Digest proof = transcript_mac(
        key, {label_bytes(welcome_proof_label), text_bytes(hello.device_id), hello.nonce, desktop_nonce});

    std::array<std::uint8_t, 2 * handshake_nonce_size> salt{};
    std::copy(hello.nonce.begin(), hello.nonce.end(), salt.begin());
    std::copy(desktop_nonce.begin(), desktop_nonce.end(), salt.begin() + handshake_nonce_size);
    AcceptedHello accepted;
    hkdf_sha256(salt, key, label_bytes(phone_to_desktop_label), accepted.keys.receive_key);
    hkdf_sha256(salt, key, label_bytes(desktop_to_phone_label), accepted.keys.send_key);

    accepted.welcome = write_welcome({protocol_version, std::string(desktop_name), encode_base64url(desktop_nonce),
                                      encode_base64url(proof)});
    return accepted;
}

} // namespace pivra

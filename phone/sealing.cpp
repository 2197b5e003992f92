#include "phone/sealing.h"

#include "phone/link_labels.h"


namespace pivra {

AeadNonce sealing_nonce(std::uint64_t counter) {
    AeadNonce nonce{};
    for (int i = 0; i < 8; ++i) nonce[4 + i] = static_cast<std::uint8_t>(counter >> (56 - 8 * i));
    return nonce;
}

std::vector<std::uint8_t> seal_plaintext(ConnectionKeys& keys, std::span<const std::uint8_t> plaintext) {
    AeadNonce nonce = sealing_nonce(keys.send_counter);
    ++keys.send_counter;
    std::vector<std::uint8_t> sealed(plaintext.size() + aead_tag_size);
    chacha20_poly1305_seal(keys.send_key, nonce, label_bytes(sealing_label), plaintext, sealed);
    return sealed;
}

std::vector<std::uint8_t> seal_message(ConnectionKeys& keys, const DesktopMessage& message) {
    // Reserving the whole text at once keeps a file piece from growing the
    // buffer through every power of two; the freed steps of that growth
    // otherwise make the allocator hand memory back to the system and fault
    // it in again on every frame.
    std::string json;
    json.reserve(desktop_message_size_hint(message));
    write_desktop_message(message, json);
    return seal_plaintext(keys, {reinterpret_cast<const std::uint8_t*>(json.data()), json.size()});
}

Result<std::vector<std::uint8_t>, PhoneLinkError> open_message(ConnectionKeys& keys, std::span<const std::uint8_t> payload) {
    if (payload.size() < aead_tag_size) return PhoneLinkError::Decrypt;
    std::vector<std::uint8_t> plaintext(payload.size() - aead_tag_size);
    if (!chacha20_poly1305_open(keys.receive_key, sealing_nonce(keys.receive_counter), label_bytes(sealing_label),
                                payload, plaintext))
        return PhoneLinkError::Decrypt;
    ++keys.receive_counter;
    return plaintext;
}

} // namespace pivra

#pragma once
// Fixed ASCII labels mixed into the link's computations. The phone
// application uses the same bytes (see phone/PROTOCOL.md); changing one
// breaks every paired phone. The two direction labels differ so that the
// same key and nonce never seal in both directions.

#include <cstdint>
#include <span>
#include <string_view>

namespace pivra {

// Associated data of every sealed message, both directions.
inline constexpr std::string_view sealing_label = "pivra-phone-v1";
// First element of the phone's proof.
inline constexpr std::string_view hello_proof_label = "pivra-hello-v1";
// First element of the desktop's proof.
inline constexpr std::string_view welcome_proof_label = "pivra-welcome-v1";
// HKDF info of the key that seals what the phone sends.
inline constexpr std::string_view phone_to_desktop_label = "pivra-v1 sealing phone->desktop";
// HKDF info of the key that seals what the desktop sends.
inline constexpr std::string_view desktop_to_phone_label = "pivra-v1 sealing desktop->phone";

static_assert(sealing_label.size() == 14);
static_assert(hello_proof_label.size() == 14);
static_assert(welcome_proof_label.size() == 16);
static_assert(phone_to_desktop_label.size() == 31);
static_assert(desktop_to_phone_label.size() == 31);

inline std::span<const std::uint8_t> label_bytes(std::string_view label) {
    return {reinterpret_cast<const std::uint8_t*>(label.data()), label.size()};
}

} // namespace pivra

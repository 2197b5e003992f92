#pragma once
// The cryptographic primitives of the phone link, over OpenSSL 3.
//
// Only the random draw can fail in normal operation. The others work on
// memory the caller owns with fixed algorithms; OpenSSL refusing them means
// the library itself is broken, so they report that on standard error and
// end the program instead of returning something that looks like a result.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pivra {

inline constexpr std::size_t aead_key_size = 32;
inline constexpr std::size_t aead_nonce_size = 12;
inline constexpr std::size_t aead_tag_size = 16;

using SymmetricKey = std::array<std::uint8_t, aead_key_size>;
using AeadNonce = std::array<std::uint8_t, aead_nonce_size>;
using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 (FIPS 180-4) of `message`.
Sha256Digest sha256(std::span<const std::uint8_t> message);

// HMAC-SHA256 (RFC 2104) of `message` under `key` of any length.
Sha256Digest hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);

// HKDF-SHA256 (RFC 5869), extract then expand, filling all of `out`
// (at most 255 * 32 bytes).
void hkdf_sha256(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> key_material,
                 std::span<const std::uint8_t> info, std::span<std::uint8_t> out);

// ChaCha20-Poly1305 (RFC 8439). `out` holds the ciphertext followed by the
// tag and must be exactly `plaintext.size() + aead_tag_size` bytes long.
void chacha20_poly1305_seal(const SymmetricKey& key, const AeadNonce& nonce,
                            std::span<const std::uint8_t> associated_data,
                            std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> out);

// Opens ciphertext-then-tag into `out` (exactly `sealed.size() - aead_tag_size`
// bytes). False when `sealed` is shorter than a tag or the tag does not match
// (compared in constant time); `out` then holds nothing usable.
bool chacha20_poly1305_open(const SymmetricKey& key, const AeadNonce& nonce,
                            std::span<const std::uint8_t> associated_data,
                            std::span<const std::uint8_t> sealed, std::span<std::uint8_t> out);

// Compares every byte whatever the first difference. Spans of different
// lengths are unequal (the lengths are not secret).
bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// Fills `out` from OpenSSL's generator, seeded by the operating system.
// False when no random bytes could be drawn; `out` must then not be used.
bool fill_random(std::span<std::uint8_t> out);

// Overwrites secret bytes in a way the compiler may not drop.
void wipe_secret(std::span<std::uint8_t> bytes);

} // namespace pivra

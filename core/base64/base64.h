#pragma once
// Base64 in the two forms the project exchanges: the standard alphabet with
// '=' padding, and the URL-safe alphabet without padding (keys, nonces and
// file pieces of the phone link). Decoding is strict in both forms: any
// character outside the alphabet, white space included, wrong padding, an
// impossible length or non-zero bits after the last full byte are refused,
// so that every byte string has exactly one accepted text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pivra {

std::string encode_base64(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

std::string encode_base64url(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> decode_base64url(std::string_view text);

} // namespace pivra

/*
 * Converts between bytes and base64 text in the standard alphabet with padding and in the URL
 * alphabet without it. Both variants share one encoder and one decoder, which differ only by the
 * alphabet or table passed in. The standard decoder strips the padding first, so the shared
 * decoder never expects '='. Decoding is strict: a foreign character, an impossible length or
 * stray bits give nullopt, while empty text gives an empty vector.
 */
#include "core/base64/base64.h"

#include <array>

namespace pivra {
namespace {

constexpr std::string_view standard_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view url_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Must lie above 63, the largest real value, because the decoder detects bad characters by that
// comparison.
constexpr std::uint8_t not_in_alphabet = 0xff;

using DecodeTable = std::array<std::uint8_t, 256>;

// Inverts an alphabet into a lookup by byte value. All 256 entries are filled, so any input byte
// can index it without a range check.
constexpr DecodeTable make_decode_table(std::string_view alphabet) {
    DecodeTable table{};
    for (auto& entry : table) entry = not_in_alphabet;
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr DecodeTable standard_table = make_decode_table(standard_alphabet);
constexpr DecodeTable url_table = make_decode_table(url_alphabet);

std::string encode(std::span<const std::uint8_t> bytes, std::string_view alphabet, bool pad) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters. Without padding this
    // may be slightly more than needed.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form 24 bits, cut into four 6-bit indexes: "Man" is 0x4d616e, giving 19, 22,
        // 5, 46 and so "TWFu".
        std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out.push_back(alphabet[(group >> 18) & 63]);
        out.push_back(alphabet[(group >> 12) & 63]);
        out.push_back(alphabet[(group >> 6) & 63]);
        out.push_back(alphabet[group & 63]);
    }
    std::size_t rest = bytes.size() - i;
    // One byte fills 8 of the 12 bits in two characters and the rest are zero: "M" becomes "TQ",
    // or "TQ==" with padding. Two bytes need three characters: "Ma" becomes "TWE".
    if (rest == 1) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        out.push_back(alphabet[(group >> 18) & 63]);
        out.push_back(alphabet[(group >> 12) & 63]);
        if (pad) out.append("==");
    } else if (rest == 2) {
        std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        out.push_back(alphabet[(group >> 18) & 63]);
        out.push_back(alphabet[(group >> 12) & 63]);
        out.push_back(alphabet[(group >> 6) & 63]);
        if (pad) out.push_back('=');
    }
    return out;
}

// Decodes text that carries no padding. A last group of 2 or 3 characters
// holds 1 or 2 bytes; the bits it carries beyond them must be zero.
std::optional<std::vector<std::uint8_t>> decode_unpadded(std::string_view text, const DecodeTable& table) {
    std::size_t rest = text.size() % 4;
    // A lone character carries 6 bits, too few for a byte.
    if (rest == 1) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 2);
    std::size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
        std::uint8_t a = table[static_cast<unsigned char>(text[i])];
        std::uint8_t b = table[static_cast<unsigned char>(text[i + 1])];
        std::uint8_t c = table[static_cast<unsigned char>(text[i + 2])];
        std::uint8_t d = table[static_cast<unsigned char>(text[i + 3])];
        // Valid values use only the low six bits, so their OR stays at most 63; a single 0xff
        // pushes it above. One test thus covers all four characters.
        if ((a | b | c | d) > 63) return std::nullopt;
        std::uint32_t group = (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) | (std::uint32_t{c} << 6) | d;
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        out.push_back(static_cast<std::uint8_t>(group >> 8));
        out.push_back(static_cast<std::uint8_t>(group));
    }
    if (rest == 0) return out;
    std::uint8_t a = table[static_cast<unsigned char>(text[i])];
    std::uint8_t b = table[static_cast<unsigned char>(text[i + 1])];
    std::uint8_t c = rest == 3 ? table[static_cast<unsigned char>(text[i + 2])] : 0;
    if ((a | b | c) > 63) return std::nullopt;
    std::uint32_t group = (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) | (std::uint32_t{c} << 6);
    // The group is 24 bits wide, and the low 16 or 8 lie beyond the decoded bytes. "TQ" gives
    // 0x4d0000 and passes; "TR" gives 0x4d1000 and is refused, so two texts cannot decode to the
    // same bytes.
    std::uint32_t unused_bits = rest == 2 ? 0xffffu : 0xffu;
    if ((group & unused_bits) != 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (rest == 3) out.push_back(static_cast<std::uint8_t>(group >> 8));
    return out;
}

} // namespace

std::string encode_base64(std::span<const std::uint8_t> bytes) {
    return encode(bytes, standard_alphabet, true);
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    // Checked before the padding is removed, so "TQ" without its "==" is refused here although
    // decode_base64url accepts it.
    if (text.size() % 4 != 0) return std::nullopt;
    // At most two '=' and only at the very end; any other '=' is outside the
    // alphabet and fails below.
    std::size_t padding = 0;
    // "TQ==" leaves "TQ". "T===" leaves "T=", whose '=' the table then rejects.
    while (padding < 2 && !text.empty() && text.back() == '=') {
        text.remove_suffix(1);
        ++padding;
    }
    return decode_unpadded(text, standard_table);
}

std::string encode_base64url(std::span<const std::uint8_t> bytes) {
    return encode(bytes, url_alphabet, false);
}

// Padding is not stripped here, so any '=' makes the text invalid.
std::optional<std::vector<std::uint8_t>> decode_base64url(std::string_view text) {
    return decode_unpadded(text, url_table);
}

} // namespace pivra

/*
 * Turns a name received from elsewhere into one that Windows accepts as a single file name, and
 * formats numbered names and sizes for display. Sanitizing works on decoded code points in a fixed
 * order: cut the path, replace characters, trim, avoid device names, then limit the length.
 * Numbering works on the bytes of the name and does not apply the length limit again.
 */
#include "phone/file_names.h"

#include "core/text/unicode.h"

#include <algorithm>
#include <optional>
#include <array>
#include <cstdio>

namespace pivra {
namespace {

// Counted in code points, so the UTF-8 result can take up to 800 bytes. The extension limit below
// is in bytes and includes the dot.
constexpr std::size_t kMaxNameChars = 200;
constexpr std::size_t kMaxExtensionBytes = 16;

constexpr std::array<std::string_view, 22> kDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

// Bidirectional embeddings, overrides and isolates reorder what follows them:
// "rtl\u202Etxt.exe" would show as "rtlexe.txt".
bool is_bidi_control(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// Slash and backslash are not listed because sanitize_file_name has already cut the name after the
// last of them.
bool is_forbidden(char32_t c) {
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || is_bidi_control(c)) return true;
    return c == U'"' || c == U'*' || c == U':' || c == U'<' || c == U'>' || c == U'?' || c == U'|';
}

// Windows drops trailing spaces and dots when it creates a file, so a name that kept them would
// differ from the one on disk.
std::u32string trim_trailing_spaces_and_dots(std::u32string text) {
    while (!text.empty() && (text.back() == U' ' || text.back() == U'.')) text.pop_back();
    return text;
}

// Windows reserves these names with an extension too, so only the part before the first dot
// counts: "con .tar.gz" is compared as "CON".
bool is_device_name(const std::u32string& name) {
    std::u32string stem = name.substr(0, name.find(U'.'));
    while (!stem.empty() && is_white_space(stem.back())) stem.pop_back();
    // The longest entry has four characters.
    if (stem.size() > 4) return false;
    std::string upper;
    for (char32_t c : stem) {
        // No entry has such a character, and the cast below would cut it down to a different one.
        if (c >= 0x80) return false;
        upper += static_cast<char>(c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c);
    }
    return std::find(kDeviceNames.begin(), kDeviceNames.end(), upper) != kDeviceNames.end();
}

} // namespace

std::string sanitize_file_name(std::string_view name) {
    // Either separator counts, whatever system the name came from. A name that ends in one leaves
    // nothing and becomes "file" below.
    const std::size_t separator = name.find_last_of("/\\");
    if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
    std::optional<std::u32string> decoded = decode_utf8(name);
    if (!decoded) decoded = decode_utf8(sanitize_utf8(name));
    std::u32string text = decoded.value_or(U"");
    for (char32_t& c : text)
        if (is_forbidden(c)) c = U'_';

    std::size_t start = 0;
    while (start < text.size() && is_white_space(text[start])) ++start;
    text = trim_trailing_spaces_and_dots(text.substr(start));
    // Names made only of dots, such as "..", were trimmed to nothing and end up here.
    if (text.empty()) text = U"file";
    // Runs after trimming, which could otherwise uncover a device name, and before the length
    // check, so that the underscore is counted: "nul.txt" becomes "_nul.txt".
    if (is_device_name(text)) text.insert(text.begin(), U'_');
    if (text.size() <= kMaxNameChars) return encode_utf8(text);

    std::u32string extension;
    if (const std::size_t dot = text.rfind(U'.'); dot != std::u32string::npos) {
        extension = text.substr(dot);
        // An overlong extension is treated as ordinary text and cut with the rest.
        if (encode_utf8(extension).size() > kMaxExtensionBytes) extension.clear();
    }
    // 300 letters and ".jpeg" become 195 letters and ".jpeg", 200 in all. The stem is trimmed
    // again because the cut may have left a space or dot at its end.
    return encode_utf8(trim_trailing_spaces_and_dots(text.substr(0, kMaxNameChars - extension.size())) + extension);
}

std::string numbered_file_name(std::string_view name, std::uint32_t n) {
    const std::size_t dot = name.rfind('.');
    // A leading dot does not start an extension: ".profile" becomes ".profile (2)", while
    // "photo.png" becomes "photo (2).png".
    if (dot == std::string_view::npos || dot == 0)
        return std::string(name) + " (" + std::to_string(n) + ")";
    return std::string(name.substr(0, dot)) + " (" + std::to_string(n) + ")" + std::string(name.substr(dot));
}

std::string format_file_size(std::uint64_t size) {
    if (size < 1024) return std::to_string(size) + " bytes";
    char text[64];
    const double value = static_cast<double>(size);
    // printf rounds exact ties to the even digit.
    if (size < (std::uint64_t{1} << 20)) {
        // 1536 bytes are 1.5 and give "2 KB", but 2560 bytes are 2.5 and also give "2 KB". The
        // unit is chosen before rounding, so 1048575 bytes show as "1024 KB".
        std::snprintf(text, sizeof text, "%.0f KB", value / 1024.0);
    } else if (size < (std::uint64_t{1} << 30)) {
        std::snprintf(text, sizeof text, "%.1f MB", value / 1048576.0);
    } else {
        std::snprintf(text, sizeof text, "%.2f GB", value / 1073741824.0);
    }
    return text;
}

} // namespace pivra

#include "phone/device_name.h"

#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::size_t max_name_chars = 64;

bool is_dropped_control(char32_t c) { return c <= 0x1f || (c >= 0x7f && c <= 0x9f); }

} // namespace

std::string clean_device_name(std::string_view name) {
    auto chars = decode_utf8(name);
    if (!chars) chars = decode_utf8(sanitize_utf8(name));
    std::string kept;
    std::size_t count = 0;
    for (char32_t c : *chars) {
        if (is_dropped_control(c)) continue;
        if (count == max_name_chars) break;
        append_utf8(kept, c);
        ++count;
    }
    // Trimming after the cut: leading spaces use up part of the 64.
    return std::string(trim_white_space(kept));
}

} // namespace pivra

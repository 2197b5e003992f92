#include "phone/clip_for_phone.h"

#include "core/json/json_writer.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::size_t max_share_bytes = 16384;
// What is left of the largest plaintext for a JSON string once the rest of
// a `share` message and room to spare are taken off.
constexpr std::size_t max_share_json = 65472;

std::size_t json_string_size(std::string_view text) {
    std::string json;
    append_json_string(json, text);
    return json.size();
}

} // namespace

std::string clip_for_phone(std::string_view text) {
    std::string_view kept = cut_to_bytes(text, max_share_bytes);
    while (!kept.empty() && json_string_size(kept) > max_share_json) kept = cut_to_bytes(kept, kept.size() / 2);
    return std::string(kept);
}

} // namespace pivra

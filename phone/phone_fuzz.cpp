// Feeds arbitrary bytes through everything the desktop reads from a phone:
// the input is a stream of frames; the first frame is read as a Hello, every
// later one as a sealed payload and as the plaintext of a phone message.
// Besides crashes it checks the round trips the readers promise.

#include "core/base64/base64.h"
#include "core/text/unicode.h"
#include "phone/device_name.h"
#include "phone/frame.h"
#include "phone/handshake.h"
#include "phone/phone_message.h"
#include "phone/sealing.h"

#include <cstdlib>
#include <string_view>

namespace {

using namespace pivra;

void check(bool condition) {
    if (!condition) std::abort();
}

bool fixed_random(std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i);
    return true;
}

std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void check_base64(std::string_view text) {
    // Strict decoding accepts exactly one text per byte string.
    if (auto bytes = decode_base64url(text)) check(encode_base64url(*bytes) == text);
    if (auto bytes = decode_base64(text)) check(encode_base64(*bytes) == text);
}

void read_hello(std::span<const std::uint8_t> payload) {
    auto hello = parse_hello(payload);
    if (!hello) return;
    check(!hello->device_id.empty() && hello->device_id.size() <= 64);
    check(is_valid_utf8(hello->device_name) && count_code_points(hello->device_name) <= 64);
    SymmetricKey key{};
    auto accepted = accept_hello(*hello, key, "PC", fixed_random);
    if (accepted) check(read_handshake(accepted->welcome).ok());
}

void read_sealed(ConnectionKeys& keys, std::span<const std::uint8_t> payload) {
    auto counter = keys.receive_counter;
    auto opened = open_message(keys, payload);
    check(opened.ok() ? keys.receive_counter == counter + 1 : keys.receive_counter == counter);

    // The payload as the plaintext a phone might have sealed.
    (void)read_phone_message(payload);
    ConnectionKeys loop{};
    loop.receive_key = loop.send_key;
    auto sealed = seal_plaintext(loop, payload);
    auto back = open_message(loop, sealed);
    check(back.ok() && back.value().size() == payload.size() &&
          std::equal(payload.begin(), payload.end(), back.value().begin()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> input(data, size);
    check_base64(as_text(input));
    auto cleaned = clean_device_name(as_text(input));
    check(is_valid_utf8(cleaned) && count_code_points(cleaned) <= 64);

    ConnectionKeys keys{};
    bool first = true;
    while (input.size() >= frame_header_size) {
        auto length = decode_frame_length(input.first<frame_header_size>());
        if (!length) break;
        input = input.subspan(frame_header_size);
        if (input.size() < *length) break;
        auto payload = input.first(*length);
        input = input.subspan(*length);
        check(decode_frame_length(std::span<const std::uint8_t>(encode_frame(payload)).first<frame_header_size>()).ok());
        if (first) {
            read_hello(payload);
            first = false;
        } else {
            read_sealed(keys, payload);
        }
    }
    return 0;
}

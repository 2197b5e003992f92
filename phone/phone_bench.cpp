// Sealing and opening of large phone frames: a file piece of 46 KiB is the
// biggest message a connection carries in bulk.

#include "core/base64/base64.h"
#include "phone/frame.h"
#include "phone/phone_message.h"
#include "phone/sealing.h"

#include <benchmark/benchmark.h>

namespace pivra {
namespace {

constexpr std::size_t frame_payload_size = 46 * 1024;
// Plaintext and tag together fill the 46 * 1024 = 47104 bytes of payload.
constexpr std::size_t plaintext_size = frame_payload_size - aead_tag_size;

// The loop is bounded by send_key but writes both keys, so they must have the same size. The bytes
// run 1, 4, 7 and so on, the same in each run.
ConnectionKeys bench_keys() {
    ConnectionKeys keys;
    for (std::size_t i = 0; i < keys.send_key.size(); ++i) {
        keys.send_key[i] = static_cast<std::uint8_t>(i * 3 + 1);
        keys.receive_key[i] = keys.send_key[i];  // opens what it sealed
    }
    return keys;
}

std::vector<std::uint8_t> bench_plaintext() {
    std::vector<std::uint8_t> text(plaintext_size);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>('a' + i % 26);
    return text;
}

void BM_SealPlaintext46KiB(benchmark::State& state) {
    ConnectionKeys keys = bench_keys();
    auto text = bench_plaintext();
    for (auto _ : state) {
        auto sealed = seal_plaintext(keys, text);
        // Marks the result as used, so that the compiler cannot drop the work being timed.
        benchmark::DoNotOptimize(sealed.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plaintext_size));
}
BENCHMARK(BM_SealPlaintext46KiB);

void BM_OpenMessage46KiB(benchmark::State& state) {
    ConnectionKeys keys = bench_keys();
    auto sealed = seal_plaintext(keys, bench_plaintext());
    for (auto _ : state) {
        // A successful open moves the counter on, while the one message was sealed with fresh
        // keys. Without the reset the second iteration would no longer match it.
        keys.receive_counter = 0;
        auto opened = open_message(keys, sealed);
        if (!opened) state.SkipWithError("did not open");
        benchmark::DoNotOptimize(opened.value().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plaintext_size));
}
BENCHMARK(BM_OpenMessage46KiB);

// The whole sending path of a file piece: JSON writing, sealing, framing.
void BM_SealFileChunkFrame46KiB(benchmark::State& state) {
    ConnectionKeys keys = bench_keys();
    // 33 * 1024 = 33792 bytes become 45056 base64 characters, which leaves 2048 of the 47104 bytes
    // for the other JSON and the tag.
    std::vector<std::uint8_t> piece(33 * 1024, 0x5a);
    DesktopMessage chunk{DesktopMessage::FileChunk{"transfer-1", 0, encode_base64url(piece)}};
    std::size_t frame_size = 0;
    for (auto _ : state) {
        auto frame = encode_frame(seal_message(keys, chunk));
        // The size depends on the JSON around the piece, so it is taken from a finished frame; the
        // rate below counts framed bytes, not file bytes.
        frame_size = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame_size));
}
BENCHMARK(BM_SealFileChunkFrame46KiB);

// The whole receiving path: opening and reading the message.
void BM_OpenAndReadFileChunk46KiB(benchmark::State& state) {
    ConnectionKeys keys = bench_keys();
    std::vector<std::uint8_t> piece(33 * 1024, 0x5a);
    // Holds the tag and the three keys read_file_chunk requires; without one of them the read
    // would fail.
    std::string json = R"({"type":"file_chunk","id":"transfer-1","offset":0,"data":")" + encode_base64url(piece) + "\"}";
    auto sealed = seal_plaintext(keys, {reinterpret_cast<const std::uint8_t*>(json.data()), json.size()});
    for (auto _ : state) {
        keys.receive_counter = 0;
        auto opened = open_message(keys, sealed);
        // The data stays base64 text here, so decoding it is not part of the measured time.
        auto message = read_phone_message(std::span<const std::uint8_t>(opened.value()));
        if (!message) state.SkipWithError("did not read");
        benchmark::DoNotOptimize(&message);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sealed.size()));
}
BENCHMARK(BM_OpenAndReadFileChunk46KiB);

} // namespace
} // namespace pivra

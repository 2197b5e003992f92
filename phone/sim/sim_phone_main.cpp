// pivra_sim_phone: a simulated phone driven line by line on standard input,
// for tests and benchmarks of the desktop's phone link. Every command
// answers with one line on standard output: "ok", a result, or
// "error <text>".
//
//   id <device_id> [name…]      the identity of later Hellos
//   connect <host> <port>       opens a TCP connection
//   pair <link>                 connects to the link's address, pairs, reads
//                               `paired` and `features`: "paired <device key>"
//   key <device key>            uses this device key from now on
//   reconnect <host> <port>     connects, says hello with the device key,
//                               reads `features`: "ok"
//   hello <key> [pairing]       a Hello proven with the given Base64 key on
//                               the open connection; "ok" once the Welcome checks
//   replay-hello                writes the last Hello again: "ok"
//   send <json>                 seals and writes one message
//   send-altered <json>         the same with one bit of the sealed frame flipped
//   send-raw <hex>              writes the bytes as they are
//   send-frame <hex>            writes one unsealed frame with this payload
//   recv [ms]                   "message <json>", or "error closed" / "error timed out"
//   ping [ms]                   sends ping, waits for pong: "ok"
//   expect-closed [ms]          "closed" when the desktop ends the connection in time, else "open"
//   send-file <id> <path> [name]  sends the file: file_start, pieces of 46,080
//                               bytes, file_end: "us <n>" (all written)
//   recv-file <path> [ms]       takes the next file the desktop sends and writes
//                               it: "file <bytes> us <n>" (file_start to file_end)
//   close                       closes the connection
//   sleep <ms>
// Benchmarks (times in microseconds, from the Hello written to `features`
// opened; the TCP connect is not counted):
//   time-pair <link>            "us <n> key <device key>"
//   time-return <host> <port>   "us <n>" (needs a device key)
//   time-loopback <count>       bare loopback TCP round trips: "p50 <n> p99 <n>"
//   time-write <folder> <count> an fsync'd atomic write of a phone.json-sized
//                               file: "p50 <n> p99 <n>"

#include "core/base/allocator_tuning.h"
#include "core/base/atomic_file.h"
#include "core/base64/base64.h"
#include "phone/sim/sim_phone.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace pivra;
using namespace pivra::sim;
using Clock = std::chrono::steady_clock;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string done(const Status& status) { return status ? "ok" : "error " + status.error().message; }

std::vector<std::uint8_t> from_hex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

std::optional<SymmetricKey> key_from_text(const std::string& text) {
    auto bytes = decode_base64url(text);
    if (!bytes || bytes->size() != aead_key_size) return std::nullopt;
    SymmetricKey key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

std::chrono::milliseconds limit_of(std::istringstream& words, int fallback) {
    int ms = fallback;
    words >> ms;
    return std::chrono::milliseconds(ms);
}

long long micros_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

std::string percentiles(std::vector<long long> samples) {
    if (samples.empty()) return "error no samples";
    std::sort(samples.begin(), samples.end());
    auto at = [&](double share) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(share * samples.size()))];
    };
    return "p50 " + std::to_string(at(0.50)) + " p99 " + std::to_string(at(0.99));
}

// Round trips of 64 bytes over a loopback TCP connection, both ends here.
std::string time_loopback(int count) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int server = ::accept(listener, nullptr, nullptr);
    int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::thread echo([server, count] {
        char buffer[64];
        for (int i = 0; i < count; ++i) {
            if (::recv(server, buffer, sizeof buffer, MSG_WAITALL) != sizeof buffer) break;
            ::send(server, buffer, sizeof buffer, MSG_NOSIGNAL);
        }
    });
    std::vector<long long> samples;
    char buffer[64] = {};
    for (int i = 0; i < count; ++i) {
        auto start = Clock::now();
        ::send(client, buffer, sizeof buffer, MSG_NOSIGNAL);
        if (::recv(client, buffer, sizeof buffer, MSG_WAITALL) != sizeof buffer) break;
        samples.push_back(micros_since(start));
    }
    echo.join();
    for (int fd : {client, server, listener}) ::close(fd);
    return percentiles(samples);
}

std::string time_write(const std::filesystem::path& folder, int count) {
    const std::string text(420, 'x');  // about one paired phone's record
    std::vector<long long> samples;
    for (int i = 0; i < count; ++i) {
        auto start = Clock::now();
        if (!write_file_atomic(folder / "phone.json", text, true)) return "error could not write";
        samples.push_back(micros_since(start));
    }
    return percentiles(samples);
}

constexpr std::size_t kPiece = 46080;

std::string json_text(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string send_file(SimPhone& phone, const std::string& id, const std::string& path, const std::string& name) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "error cannot open " + path;
    const auto size = std::filesystem::file_size(path);
    auto start = Clock::now();
    std::string reply = done(phone.send_message("{\"type\":\"file_start\",\"id\":\"" + id + "\",\"name\":\"" +
                                                json_text(name) + "\",\"size\":" + std::to_string(size) + "}"));
    std::vector<std::uint8_t> piece(kPiece);
    std::uint64_t offset = 0;
    while (reply == "ok") {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), file);
        if (got == 0) break;
        reply = done(phone.send_message("{\"type\":\"file_chunk\",\"id\":\"" + id + "\",\"offset\":" +
                                        std::to_string(offset) + ",\"data\":\"" +
                                        encode_base64url(std::span(piece.data(), got)) + "\"}"));
        offset += got;
    }
    std::fclose(file);
    if (reply != "ok") return reply;
    reply = done(phone.send_message("{\"type\":\"file_end\",\"id\":\"" + id + "\"}"));
    return reply == "ok" ? "us " + std::to_string(micros_since(start)) : reply;
}

// The text of a string member of a compact JSON object without escapes in it.
std::string_view member(std::string_view json, std::string_view key) {
    const std::string quoted = "\"" + std::string(key) + "\":";
    const std::size_t at = json.find(quoted);
    if (at == std::string_view::npos) return {};
    std::size_t from = at + quoted.size();
    if (from < json.size() && json[from] == '"') {
        const std::size_t end = json.find('"', from + 1);
        return json.substr(from + 1, end - from - 1);
    }
    const std::size_t end = json.find_first_of(",}", from);
    return json.substr(from, end - from);
}

std::string receive_file(SimPhone& phone, const std::string& path, std::chrono::milliseconds limit) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return "error cannot write " + path;
    std::string id;
    std::uint64_t received = 0;
    std::optional<Clock::time_point> start;
    std::string reply;
    for (;;) {
        auto message = phone.receive_message(limit);
        if (!message) {
            reply = "error " + message.error().message;
            break;
        }
        const std::string_view text = *message;
        const std::string_view type = member(text, "type");
        if (type == "file_start" && id.empty()) {
            id = std::string(member(text, "id"));
            start = Clock::now();
        } else if (id.empty() || member(text, "id") != id) {
            continue;
        } else if (type == "file_chunk") {
            if (std::to_string(received) != member(text, "offset")) {
                reply = "error a piece out of order";
                break;
            }
            auto piece = decode_base64url(member(text, "data"));
            if (!piece) {
                reply = "error a damaged piece";
                break;
            }
            std::fwrite(piece->data(), 1, piece->size(), file);
            received += piece->size();
        } else if (type == "file_end") {
            reply = "file " + std::to_string(received) + " us " + std::to_string(micros_since(*start));
            break;
        } else if (type == "file_cancel") {
            reply = "error cancelled " + std::string(member(text, "reason"));
            break;
        }
    }
    std::fclose(file);
    return reply;
}

std::string run(SimPhone& phone, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string rest;
    std::getline(words >> std::ws, rest);
    std::istringstream args(rest);

    if (command == "id") {
        std::string id, name;
        args >> id;
        std::getline(args >> std::ws, name);
        phone.set_identity(id, name.empty() ? "Sim Phone" : name);
        return "ok";
    }
    if (command == "connect") {
        std::string host;
        int port = 0;
        args >> host >> port;
        return done(phone.connect(host, static_cast<std::uint16_t>(port)));
    }
    if (command == "pair" || command == "time-pair") {
        auto link = read_pairing_link(rest);
        if (!link) return "error not a pairing link";
        auto start = Clock::now();
        auto key = phone.pair(*link);
        long long took = micros_since(start);
        if (!key) return "error " + key.error().message;
        if (command == "pair") return "paired " + encode_base64url(*key);
        return "us " + std::to_string(took) + " key " + encode_base64url(*key);
    }
    if (command == "key") {
        auto key = key_from_text(rest);
        if (!key) return "error not a 32-byte key";
        phone.set_device_key(*key);
        return "ok";
    }
    if (command == "reconnect" || command == "time-return") {
        std::string host;
        int port = 0;
        args >> host >> port;
        auto start = Clock::now();
        Status back = phone.reconnect(host, static_cast<std::uint16_t>(port));
        long long took = micros_since(start);
        if (command == "reconnect" || !back) return done(back);
        phone.close();
        return "us " + std::to_string(took);
    }
    if (command == "hello") {
        std::string key_text, mode;
        args >> key_text >> mode;
        auto key = key_from_text(key_text);
        if (!key) return "error not a 32-byte key";
        return done(phone.hello(mode == "pairing", *key));
    }
    if (command == "replay-hello") return done(phone.replay_hello());
    if (command == "send") return done(phone.send_message(rest));
    if (command == "send-altered") return done(phone.send_altered(rest));
    if (command == "send-raw") return done(phone.write_bytes(from_hex(rest)));
    if (command == "send-frame") return done(phone.write_frame(from_hex(rest)));
    if (command == "recv") {
        auto message = phone.receive_message(limit_of(args, 10000));
        return message ? "message " + *message : "error " + message.error().message;
    }
    if (command == "ping") return done(phone.ping(limit_of(args, 10000)));
    if (command == "expect-closed") return phone.closed_within(limit_of(args, 10000)) ? "closed" : "open";
    if (command == "send-file") {
        std::string id, path, name;
        args >> id >> path;
        std::getline(args >> std::ws, name);
        return send_file(phone, id, path, name.empty() ? std::filesystem::path(path).filename().string() : name);
    }
    if (command == "recv-file") {
        std::string path;
        args >> path;
        return receive_file(phone, path, limit_of(args, 10000));
    }
    if (command == "close") {
        phone.close();
        return "ok";
    }
    if (command == "sleep") {
        std::this_thread::sleep_for(limit_of(args, 0));
        return "ok";
    }
    if (command == "time-loopback") return time_loopback(std::max(1, std::stoi(rest.empty() ? "1" : rest)));
    if (command == "time-write") {
        std::string folder;
        int count = 1;
        args >> folder >> count;
        return time_write(folder, std::max(1, count));
    }
    return "error unknown command";
}

} // namespace

int main() {
  pivra::keep_freed_memory_for_reuse();
    SimPhone phone;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        say(run(phone, line));
    }
    return 0;
}

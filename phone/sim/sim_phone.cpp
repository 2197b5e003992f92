/*
 * Plays the phone's side of the link over a blocking TCP socket. A connection starts with connect,
 * then hello proves knowledge of a key, checks the desktop's answer and derives the session keys;
 * pair and reconnect run these steps and read the desktop's first messages. After that, text is
 * sealed, framed and written, and replies take the reverse path. The counters in keys_ tie these
 * calls together: each sealing uses one up, so frames must go out in the order they were sealed.
 */
#include "phone/sim/sim_phone.h"

#include "core/base64/base64.h"
#include "core/json/json_writer.h"
#include "phone/frame.h"
#include "phone/link_labels.h"
#include "phone/sealing.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pivra::sim {
namespace {

using Clock = std::chrono::steady_clock;

// A view of the same memory, not a copy, so the text must outlive the span.
std::span<const std::uint8_t> text_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Decodes in one pass: "%2F" gives 2 * 16 + 15 = 47, a slash, while "%2541" gives "%41" and is not
// decoded again. A percent sign without two hex digits after it is kept as it stands, and so is a
// plus sign.
std::string percent_decode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Reads errno, so call it right after the failed call, before anything else can change it.
Error system_error(const char* what) { return Error{std::string(what) + ": " + std::strerror(errno)}; }

} // namespace

// Walks the query pair by pair. Unknown keys and pieces without an equals sign are skipped, and a
// repeated key overwrites the earlier value. Only values are percent-decoded, after the split, so
// an encoded ampersand inside a value does not end it.
std::optional<PairingLink> read_pairing_link(std::string_view uri) {
    constexpr std::string_view prefix = "pivra://pair?";
    if (uri.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view query = uri.substr(prefix.size());
    PairingLink link;
    // These record which required keys were seen, since the link's fields alone cannot tell a
    // missing key from a default. The name may be missing.
    bool has_secret = false, has_port = false, has_host = false;
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = pair.substr(0, eq);
        std::string value = percent_decode(pair.substr(eq + 1));
        // A link without "v" passes; one that names another version is refused.
        if (key == "v" && value != "1") return std::nullopt;
        if (key == "name") link.name = value;
        if (key == "hosts") {
            link.host = value;
            has_host = true;
        }
        if (key == "port") {
            link.port = static_cast<std::uint16_t>(std::stoul(value));
            has_port = true;
        }
        if (key == "secret") {
            auto secret = decode_base64url(value);
            // The size must match before the copy below, which would otherwise run past the fixed
            // array.
            if (!secret || secret->size() != link.secret.size()) return std::nullopt;
            std::copy(secret->begin(), secret->end(), link.secret.begin());
            has_secret = true;
        }
    }
    if (!has_secret || !has_port || !has_host) return std::nullopt;
    return link;
}

// The proof is a MAC under the key over the label, the device id and the nonce. The nonce goes out
// in the same message so that the desktop can compute the same value. The id must be the one later
// given to check_welcome, whose proof covers it again.
std::string write_hello(std::string_view device_id, std::string_view device_name, bool pairing,
                        const SymmetricKey& key, const HelloNonce& nonce, int version) {
    Sha256Digest proof = transcript_mac(key, {label_bytes(hello_proof_label), text_bytes(device_id), nonce});
    JsonWriter w;
    w.begin_object();
    w.key("type");
    w.string("hello");
    w.key("v");
    w.signed_integer(version);
    w.key("device_id");
    w.string(device_id);
    w.key("device_name");
    w.string(device_name);
    w.key("pairing");
    w.boolean(pairing);
    w.key("nonce");
    w.string(encode_base64url(nonce));
    w.key("proof");
    w.string(encode_base64url(proof));
    w.end_object();
    return w.take();
}

// Turns the desktop's answer into session keys, or an error if any step fails. No key is derived
// until the proof has been checked.
Result<ConnectionKeys> check_welcome(std::string_view welcome, const SymmetricKey& key, std::string_view device_id,
                                     const HelloNonce& nonce) {
    auto read = read_handshake(welcome);
    if (!read) return Error{"the Welcome does not read: " + read.error().message};
    const auto* answer = std::get_if<Handshake::Welcome>(&read->value);
    if (!answer || answer->v != 1) return Error{"not a version 1 Welcome"};
    auto desktop_nonce = decode_base64url(answer->nonce);
    auto proof = decode_base64url(answer->proof);
    if (!desktop_nonce || desktop_nonce->size() != nonce.size() || !proof) return Error{"bad Welcome values"};
    // Covers both nonces, the phone's first, so an answer recorded for an earlier hello with
    // another nonce does not match.
    Sha256Digest expected =
        transcript_mac(key, {label_bytes(welcome_proof_label), text_bytes(device_id), nonce, *desktop_nonce});
    if (!constant_time_equal(expected, *proof)) return Error{"the desktop's proof is wrong"};

    // The salt is the phone's nonce followed by the desktop's. Both sides must join them in this
    // order or they end up with different keys.
    std::vector<std::uint8_t> salt(nonce.begin(), nonce.end());
    salt.insert(salt.end(), desktop_nonce->begin(), desktop_nonce->end());
    ConnectionKeys keys;
    // The labels give each direction its own key. From the phone's side, phone to desktop is the
    // sending key; the desktop has to assign the two the other way round.
    hkdf_sha256(salt, key, label_bytes(phone_to_desktop_label), keys.send_key);
    hkdf_sha256(salt, key, label_bytes(desktop_to_phone_label), keys.receive_key);
    return keys;
}

SimPhone::SimPhone(std::string device_id, std::string device_name)
    : device_id_(std::move(device_id)), device_name_(std::move(device_name)) {}

SimPhone::~SimPhone() { close(); }

// Takes effect with the next hello; an open connection goes on as it is.
void SimPhone::set_identity(std::string device_id, std::string device_name) {
    device_id_ = std::move(device_id);
    device_name_ = std::move(device_name);
}

// Tries the resolved addresses in order and keeps the first that accepts. If none does, the error
// is that of the last failed connect, and the phone is left without a socket.
Status SimPhone::connect(const std::string& host, std::uint16_t port) {
    // Drops an earlier connection first. This also sets fd_ to -1, which the check after the loop
    // relies on to tell whether an address worked.
    close();
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (int failed = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); failed != 0)
        return Error{std::string("resolve: ") + ::gai_strerror(failed)};
    Error last{"no address"};
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            // Small frames leave at once, as the desktop's do.
            int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            fd_ = fd;
            break;
        }
        // Saved before the socket is closed, because that call may change errno.
        last = system_error("connect");
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (fd_ < 0) return last;
    // A new connection starts without session keys and with both counters at zero; hello fills in
    // the keys.
    keys_ = ConnectionKeys{};
    return {};
}

// May be called repeatedly, since fd_ is -1 after the first call. The device key is kept, so
// reconnect still works afterwards.
void SimPhone::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    wipe_keys(keys_);
}

// Ends only the sending direction: the desktop sees the end of the stream, while its frames can
// still be read here.
void SimPhone::finish_writing() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

Status SimPhone::write_bytes(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // May take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
        // connection into an error instead of a SIGPIPE that would end the process.
        ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return system_error("write");
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// Sends the same frame over and over without blocking, until at least most bytes are out or the
// socket stays full for the length of patience. The total can pass most by less than one frame:
// with 100-byte frames taken whole and a most of 250, it stops at 300. It may also end partway
// through a frame.
std::size_t SimPhone::write_until_full(std::span<const std::uint8_t> frame, std::size_t most,
                                       std::chrono::milliseconds patience) {
    std::size_t written = 0;
    std::size_t at = 0;
    while (written < most) {
        ssize_t n = ::send(fd_, frame.data() + at, frame.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            // Continues inside the frame after a partial send and wraps to its start at the end,
            // so the stream stays a clean run of frames.
            at = (at + static_cast<std::size_t>(n)) % frame.size();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd room{fd_, POLLOUT, 0};
            if (::poll(&room, 1, static_cast<int>(patience.count())) > 0) continue;
        }
        break;
    }
    return written;
}

Status SimPhone::write_frame(std::span<const std::uint8_t> payload) { return write_bytes(encode_frame(payload)); }

// Reads the header, then as many bytes as it announces. One deadline covers both parts, so a slow
// sender cannot stretch the limit by trickling bytes.
Result<std::vector<std::uint8_t>> SimPhone::read_frame(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    auto read_exactly = [&](std::uint8_t* out, std::size_t size) -> Status {
        std::size_t done = 0;
        while (done < size) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return Error{"timed out"};
            pollfd ready{fd_, POLLIN, 0};
            int polled = ::poll(&ready, 1, static_cast<int>(left));
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) return Error{"timed out"};
            ssize_t n = ::recv(fd_, out + done, size - done, 0);
            // These fixed texts matter to callers: closed_within tells a timeout from a lost
            // connection by comparing the message.
            if (n == 0 || (n < 0 && (errno == ECONNRESET || errno == EPIPE))) return Error{"closed"};
            if (n < 0) return system_error("read");
            done += static_cast<std::size_t>(n);
        }
        return {};
    };
    std::array<std::uint8_t, frame_header_size> header{};
    if (Status got = read_exactly(header.data(), header.size()); !got) return got.error();
    auto length = decode_frame_length(header);
    if (!length) return Error{"invalid frame"};
    std::vector<std::uint8_t> payload(*length);
    if (Status got = read_exactly(payload.data(), payload.size()); !got) return got.error();
    return payload;
}

// A caller may fix the nonce to get a repeatable hello; otherwise it is random. The wait for the
// answer has its own limit of 10 seconds, separate from the limits given to pair and reconnect.
Status SimPhone::hello(bool pairing, const SymmetricKey& key, std::optional<HelloNonce> nonce) {
    HelloNonce used{};
    if (nonce) {
        used = *nonce;
    } else if (!fill_random(used)) {
        return Error{"no random bytes"};
    }
    std::string text = write_hello(device_id_, device_name_, pairing, key, used);
    // Stored before sending, so that replay_hello can repeat exactly these bytes, nonce and proof
    // included.
    last_hello_.assign(text.begin(), text.end());
    if (Status sent = write_frame(last_hello_); !sent) return sent;
    auto welcome = read_frame(std::chrono::seconds(10));
    if (!welcome) return welcome.error();
    auto keys = check_welcome(std::string_view(reinterpret_cast<const char*>(welcome->data()), welcome->size()), key,
                              device_id_, used);
    if (!keys) return keys.error();
    // Replaced only once the answer has been verified; on any earlier return the old keys stay.
    keys_ = *keys;
    return {};
}

Status SimPhone::replay_hello() { return write_frame(last_hello_); }

// Says hello with the secret from the link, then expects "paired" and "features" in that order.
// The limit applies to each of the two separately. The session goes on with keys derived from the
// link's secret; the device key serves later calls to reconnect.
Result<SymmetricKey> SimPhone::pair(const PairingLink& link, std::chrono::milliseconds limit) {
    if (Status connected = connect(link.host, link.port); !connected) return connected.error();
    if (Status said = hello(true, link.secret); !said) return said.error();
    auto paired = receive_message(limit);
    if (!paired) return paired.error();
    constexpr std::string_view prefix = R"({"type":"paired","device_key":")";
    if (paired->rfind(prefix, 0) != 0) return Error{"expected paired, got " + *paired};
    // Cuts off the prefix and the closing quote and brace. With a 43-character key the text has 76
    // characters, and 76 - 31 - 2 leaves 43. The prefix is compared literally, so "device_key"
    // must directly follow "type", with no spaces.
    std::string key_text = paired->substr(prefix.size(), paired->size() - prefix.size() - 2);
    auto key = decode_base64url(key_text);
    if (!key || key->size() != aead_key_size) return Error{"bad device key"};
    SymmetricKey device_key{};
    std::copy(key->begin(), key->end(), device_key.begin());
    // Kept before "features" is read, so the phone can reconnect even if that step fails.
    device_key_ = device_key;
    auto features = receive_message(limit);
    if (!features) return features.error();
    if (features->rfind(R"({"type":"features")", 0) != 0) return Error{"expected features, got " + *features};
    return device_key;
}

Status SimPhone::reconnect(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit) {
    if (!device_key_) return Error{"not paired"};
    if (Status connected = connect(host, port); !connected) return connected;
    if (Status said = hello(false, *device_key_); !said) return said;
    auto features = receive_message(limit);
    if (!features) return features.error();
    if (features->rfind(R"({"type":"features")", 0) != 0) return Error{"expected features, got " + *features};
    return {};
}

Status SimPhone::send_message(std::string_view json) { return write_frame(seal_plaintext(keys_, text_bytes(json))); }

// Seals without sending but still uses up a counter. The desktop can open the frame only if it
// arrives in its turn among the others.
std::vector<std::uint8_t> SimPhone::sealed_frame(std::string_view json) {
    return encode_frame(seal_plaintext(keys_, text_bytes(json)));
}

Status SimPhone::send_altered(std::string_view json) {
    std::vector<std::uint8_t> sealed = seal_plaintext(keys_, text_bytes(json));
    // Flips one bit and leaves the length alone, so the frame still reads well and only the tag
    // check fails. The index is in range even for empty text, because the tag alone is 16 bytes.
    // For the 15-byte ping the sealed size is 31, and index 15 is the first byte of the tag.
    sealed[sealed.size() / 2] ^= 0x04;
    return write_frame(sealed);
}

Result<std::string> SimPhone::receive_message(std::chrono::milliseconds limit) {
    auto frame = read_frame(limit);
    if (!frame) return frame.error();
    auto opened = open_message(keys_, *frame);
    if (!opened) return Error{"could not open the desktop's frame"};
    return std::string(opened->begin(), opened->end());
}

// Drops any other message that arrives before the pong. Each one restarts the limit, so the whole
// wait can be longer than limit.
Status SimPhone::ping(std::chrono::milliseconds limit) {
    if (Status sent = send_message(R"({"type":"ping"})"); !sent) return sent;
    for (;;) {
        auto reply = receive_message(limit);
        if (!reply) return reply.error();
        if (*reply == R"({"type":"pong"})") return {};
    }
}

// Frames still on their way are read and dropped until the connection ends or the time is up. They
// are not opened, so receive_counter stays behind, and receive_message cannot open later frames of
// this connection once one was dropped here.
bool SimPhone::closed_within(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        auto frame = read_frame(left);
        if (frame) continue;
        if (frame.error().message == "timed out") return false;
        return true;  // closed, reset, or a read error: the connection is gone
    }
}

} // namespace pivra::sim

#pragma once
// What a phone sends once the handshake is done: one JSON object tagged by
// "type", read with the link's strict rules (see read_phone_message).

#include "core/base/result.h"
#include "core/json/json_error.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pivra {

enum class CallState : std::uint8_t {
    Ringing,  // "ringing"
    Active,   // "active"
    Ended,    // "ended"
};

std::string_view call_state_name(CallState state);

struct PhoneMessage {
    struct Notification {
        std::string id;
        std::string app;
        std::string title;
        std::string text;
        std::optional<double> progress;
        bool ongoing = false;
        bool replyable = false;
    };
    struct NotificationRemoved {
        std::string id;
    };
    struct Call {
        std::string id;
        CallState state = CallState::Ringing;
        std::optional<std::string> caller;
        std::optional<std::string> number;
    };
    struct Ping {};
    struct Features {
        std::vector<std::string> features;
    };
    struct Battery {
        std::uint8_t percent = 0;  // as sent; clamping to 100 is the handler's
        bool charging = false;
    };
    struct RingState {
        bool ringing = false;
    };
    struct Share {
        std::string text;
    };
    struct FileStart {
        std::string id;
        std::string name;
        std::uint64_t size = 0;
        std::optional<std::string> mime;
    };
    struct FileChunk {
        std::string id;
        std::uint64_t offset = 0;
        std::string data;  // the piece in Base64, decoded by the receiver
    };
    struct FileEnd {
        std::string id;
    };
    struct FileCancel {
        std::string id;
        std::string reason;
    };

    std::variant<Notification, NotificationRemoved, Call, Ping, Features, Battery, RingState, Share, FileStart,
                 FileChunk, FileEnd, FileCancel>
        value;
};

// Reads the plaintext of one opened frame: one JSON object nested at most
// 128 levels (the serde-compatible count of the shared reader), followed by
// nothing but white space; exactly one "type" naming a phone message; each
// of the variant's keys at most once; required keys present; null only for
// the optional keys; other keys ignored.
Result<PhoneMessage, JsonError> read_phone_message(std::string_view plaintext);
Result<PhoneMessage, JsonError> read_phone_message(std::span<const std::uint8_t> plaintext);

} // namespace pivra

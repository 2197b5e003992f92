#pragma once
// What the desktop sends to a phone once the handshake is done, tagged by
// "type" and written as compact JSON with the keys in a fixed order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pivra {

enum class PhoneAction : std::uint8_t {
    Dismiss,      // "dismiss": remove the notification on the phone
    DeclineCall,  // "decline_call": decline the ringing call
};

std::string_view phone_action_name(PhoneAction action);

// The desktop's feature list, sent after every handshake, in this order.
inline constexpr std::array<std::string_view, 5> desktop_features = {"battery", "reply", "ring", "share", "files"};

struct DesktopMessage {
    struct Paired {
        std::string device_key;  // the new 32-byte device key, URL-safe Base64 without padding
    };
    struct Action {
        std::string target_id;
        PhoneAction action = PhoneAction::Dismiss;
    };
    struct Pong {};
    struct Features {
        std::vector<std::string> features;
    };
    struct Reply {
        std::string target_id;
        std::string text;
    };
    struct Ring {
        bool on = false;
    };
    struct Share {
        std::string text;
    };
    struct FileStart {
        std::string id;
        std::string name;
        std::uint64_t size = 0;
        std::optional<std::string> mime;  // left out of the JSON when absent
    };
    struct FileChunk {
        std::string id;
        std::uint64_t offset = 0;
        std::string data;  // the piece in URL-safe Base64
    };
    struct FileEnd {
        std::string id;
    };
    struct FileCancel {
        std::string id;
        std::string reason;
    };

    std::variant<Paired, Action, Pong, Features, Reply, Ring, Share, FileStart, FileChunk, FileEnd, FileCancel> value;
};

// Room for the message's JSON text: exact up to the fixed keys when no
// character needs an escape, at least 128 bytes.
std::size_t desktop_message_size_hint(const DesktopMessage& message);

// Appends the message's compact JSON text to `out`. Cannot fail.
void write_desktop_message(const DesktopMessage& message, std::string& out);
std::string write_desktop_message(const DesktopMessage& message);

} // namespace pivra

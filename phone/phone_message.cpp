/*
 * Turns the plaintext of a phone's message into a PhoneMessage or a JsonError. The text is parsed
 * as a whole, its "type" is looked up in message_tags, and the index found is cast to a Tag that
 * selects the reader for the remaining keys. Each reader pulls its keys through a
 * JsonObjectReader, fills one message struct and returns what finish makes of it. The tables of
 * names and the enums they stand for are tied together by position alone.
 */
#include "phone/phone_message.h"

#include "core/json/json_reader.h"
#include "phone/json_tag.h"

#include <array>

namespace pivra {
namespace {

// The values count up from 0 and serve as indexes into message_tags: "ping" is found at 3, which
// is Tag::ping. A new kind goes into both at the same place, and the array's size grows with it.
enum class Tag : std::size_t {
    notification,
    notification_removed,
    call,
    ping,
    features,
    battery,
    ring_state,
    share,
    file_start,
    file_chunk,
    file_end,
    file_cancel,
};

// In the order of Tag.
constexpr std::array<std::string_view, 12> message_tags = {
    "notification", "notification_removed", "call",       "ping",       "features", "battery",
    "ring_state",   "share",                "file_start", "file_chunk", "file_end", "file_cancel",
};

// Must follow the order of CallState, since it is used both ways: read_call_state goes from name
// to value, call_state_name from value to name.
constexpr std::array<std::string_view, 3> call_state_names = {"ringing", "active", "ended"};

JsonResult<CallState> read_call_state(const JsonValue& value) {
    auto index = read_name(value, call_state_names);
    if (!index) return index.take_error();
    // "active" is found at 1 and becomes the state numbered 1; other names were refused above, so
    // the cast stays within the table.
    return static_cast<CallState>(*index);
}

// Every reader lists "type" among its keys so that the reader counts it as
// known; its value was read already.
JsonResult<PhoneMessage> read_notification(const JsonValue& object) {
    static constexpr std::string_view keys[] = {"type", "id", "app", "title", "text", "progress", "ongoing", "replyable"};
    JsonObjectReader r(object, "struct Notification", keys, UnknownKeys::skip);
    PhoneMessage::Notification m;
    // The fallbacks after get only fill the struct when nothing was read. They are not tested
    // here; the result is left to finish.
    m.id = r.get("id", Need::required, read_string).value_or("");
    m.app = r.get("app", Need::required, read_string).value_or("");
    m.title = r.get("title", Need::defaulted, read_string).value_or("");
    m.text = r.get("text", Need::defaulted, read_string).value_or("");
    // Kept as an optional, so a notification without progress differs from one at 0.
    m.progress = r.get("progress", Need::optional, read_f64);
    m.ongoing = r.get("ongoing", Need::defaulted, read_bool).value_or(false);
    m.replyable = r.get("replyable", Need::defaulted, read_bool).value_or(false);
    return r.finish(PhoneMessage{std::move(m)});
}

JsonResult<PhoneMessage> read_call(const JsonValue& object) {
    static constexpr std::string_view keys[] = {"type", "id", "state", "caller", "number"};
    JsonObjectReader r(object, "struct Call", keys, UnknownKeys::skip);
    PhoneMessage::Call m;
    m.id = r.get("id", Need::required, read_string).value_or("");
    // Ringing is only a filler here, as the key is required.
    m.state = r.get("state", Need::required, read_call_state).value_or(CallState::Ringing);
    // Caller and number stay optional, so a missing one is not mistaken for an empty text.
    m.caller = r.get("caller", Need::optional, read_string);
    m.number = r.get("number", Need::optional, read_string);
    return r.finish(PhoneMessage{std::move(m)});
}

JsonResult<PhoneMessage> read_battery(const JsonValue& object) {
    static constexpr std::string_view keys[] = {"type", "percent", "charging"};
    JsonObjectReader r(object, "struct Battery", keys, UnknownKeys::skip);
    PhoneMessage::Battery m;
    // The range enforced is that of a byte: 300 is refused, 200 is passed on as it came.
    m.percent = r.get("percent", Need::required, read_u8).value_or(0);
    m.charging = r.get("charging", Need::defaulted, read_bool).value_or(false);
    return r.finish(PhoneMessage{m});
}

JsonResult<PhoneMessage> read_file_start(const JsonValue& object) {
    static constexpr std::string_view keys[] = {"type", "id", "name", "size", "mime"};
    JsonObjectReader r(object, "struct FileStart", keys, UnknownKeys::skip);
    PhoneMessage::FileStart m;
    m.id = r.get("id", Need::required, read_string).value_or("");
    m.name = r.get("name", Need::required, read_string).value_or("");
    // This is the size the phone states; nothing here compares it with the chunks that follow.
    m.size = r.get("size", Need::required, read_u64).value_or(0);
    m.mime = r.get("mime", Need::optional, read_string);
    return r.finish(PhoneMessage{std::move(m)});
}

JsonResult<PhoneMessage> read_file_chunk(const JsonValue& object) {
    static constexpr std::string_view keys[] = {"type", "id", "offset", "data"};
    JsonObjectReader r(object, "struct FileChunk", keys, UnknownKeys::skip);
    PhoneMessage::FileChunk m;
    m.id = r.get("id", Need::required, read_string).value_or("");
    m.offset = r.get("offset", Need::required, read_u64).value_or(0);
    // Kept as the text it came in. This reader neither decodes it nor checks that it is base64, so
    // that is left to whoever takes the chunk.
    m.data = r.get("data", Need::required, read_string).value_or("");
    return r.finish(PhoneMessage{std::move(m)});
}

JsonResult<PhoneMessage> read_file_cancel(const JsonValue& object) {
    static constexpr std::string_view keys[] = {"type", "id", "reason"};
    JsonObjectReader r(object, "struct FileCancel", keys, UnknownKeys::skip);
    PhoneMessage::FileCancel m;
    m.id = r.get("id", Need::required, read_string).value_or("");
    // A missing reason and an empty one look the same afterwards.
    m.reason = r.get("reason", Need::defaulted, read_string).value_or("");
    return r.finish(PhoneMessage{std::move(m)});
}

JsonResult<PhoneMessage> read_message(Tag tag, const JsonValue& object) {
    switch (tag) {
    case Tag::notification: return read_notification(object);
    case Tag::call: return read_call(object);
    case Tag::battery: return read_battery(object);
    case Tag::file_start: return read_file_start(object);
    case Tag::file_chunk: return read_file_chunk(object);
    case Tag::file_cancel: return read_file_cancel(object);
    case Tag::ping: {
        // A ping has no keys; whatever else it carries is ignored.
        static constexpr std::string_view keys[] = {"type"};
        JsonObjectReader r(object, "struct Ping", keys, UnknownKeys::skip);
        return r.finish(PhoneMessage{PhoneMessage::Ping{}});
    }
    case Tag::notification_removed:
    case Tag::file_end: {
        // Both kinds carry just an id, so they share the reading and part only when the message is
        // built; the name given to the reader is therefore a bare "struct".
        static constexpr std::string_view keys[] = {"type", "id"};
        JsonObjectReader r(object, "struct", keys, UnknownKeys::skip);
        std::string id = r.get("id", Need::required, read_string).value_or("");
        if (tag == Tag::file_end) return r.finish(PhoneMessage{PhoneMessage::FileEnd{std::move(id)}});
        return r.finish(PhoneMessage{PhoneMessage::NotificationRemoved{std::move(id)}});
    }
    case Tag::features: {
        static constexpr std::string_view keys[] = {"type", "features"};
        JsonObjectReader r(object, "struct Features", keys, UnknownKeys::skip);
        // list_reader makes a reader for the array out of the one for its elements; a missing key
        // gives an empty list.
        auto features = r.get("features", Need::defaulted, list_reader(read_string));
        return r.finish(PhoneMessage{PhoneMessage::Features{features.value_or(std::vector<std::string>{})}});
    }
    case Tag::ring_state: {
        static constexpr std::string_view keys[] = {"type", "ringing"};
        JsonObjectReader r(object, "struct RingState", keys, UnknownKeys::skip);
        // Required, so a message that lacks the key is not taken for "not ringing".
        bool ringing = r.get("ringing", Need::required, read_bool).value_or(false);
        return r.finish(PhoneMessage{PhoneMessage::RingState{ringing}});
    }
    case Tag::share: {
        static constexpr std::string_view keys[] = {"type", "text"};
        JsonObjectReader r(object, "struct Share", keys, UnknownKeys::skip);
        std::string text = r.get("text", Need::required, read_string).value_or("");
        return r.finish(PhoneMessage{PhoneMessage::Share{std::move(text)}});
    }
    }
    // Not reached with a tag from read_type_tag, whose index is below 12 and so has a case above;
    // it gives the function a result for any other value.
    return invalid_type_error(object, "internally tagged enum PhoneMessage");
}

} // namespace

// The index is not checked, so state must be one of the three named values. The view refers to a
// string literal and stays valid for the whole run.
std::string_view call_state_name(CallState state) { return call_state_names[static_cast<std::size_t>(state)]; }

Result<PhoneMessage, JsonError> read_phone_message(std::string_view plaintext) {
    auto document = parse_json(plaintext);
    if (!document) return document.take_error();
    // The tag is read from the finished document, so "type" may stand anywhere in the object:
    // {"id":"7","type":"file_end"} works as well.
    auto tag = read_type_tag(*document, message_tags);
    if (!tag) return tag.take_error();
    return read_message(static_cast<Tag>(*tag), *document);
}

Result<PhoneMessage, JsonError> read_phone_message(std::span<const std::uint8_t> plaintext) {
    // Views the bytes as characters without copying them.
    return read_phone_message(std::string_view(reinterpret_cast<const char*>(plaintext.data()), plaintext.size()));
}

} // namespace pivra

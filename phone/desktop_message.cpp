/*
 * Turns a desktop message into compact JSON appended to a string the caller owns. std::visit picks
 * the Write overload for the held variant, which creates an ObjectWriter: its constructor opens
 * the object with the type, its methods add members, and its destructor closes the object. Texts
 * are copied as they stand when a quick scan finds nothing to escape, and go through
 * append_json_string otherwise. TextBytes visits the same variants to estimate the length, so a
 * new variant needs an overload in both visitors before the code compiles.
 */
#include "phone/desktop_message.h"

#include "core/json/json_writer.h"

#include <cstring>
#include <string>

namespace pivra {
namespace {

// Whether `text` is ASCII without quote, backslash or control characters, so
// that it is written as it stands. File pieces (tens of KiB of Base64) pass
// here eight bytes at a time instead of through the escaping loop.
bool needs_no_escape(std::string_view text) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    // Subtracting one from a zero byte sets its high bit, and ~w rules out bytes that had it
    // already. A borrow can also flag a 0x01 just above a zero byte, but only when a real zero is
    // present, so the yes-or-no answer stays right.
    auto has_zero_byte = [](std::uint64_t w) { return (w - ones) & ~w & highs; };
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        // The text may start at any address, so the word is copied rather than read through a cast
        // pointer. Byte order does not matter, since the result only says whether some byte was
        // flagged.
        std::memcpy(&w, text.data() + i, 8);
        // With no high bit set, w - 0x20.. borrows into a byte's high bit
        // exactly when that byte is below 0x20.
        std::uint64_t flagged = (w & highs) | ((w - 0x20 * ones) & ~w & highs) | has_zero_byte(w ^ ('"' * ones)) |
                                has_zero_byte(w ^ ('\\' * ones));
        if (flagged) return false;
    }
    // Checks the last bytes, up to seven, and the whole of a text shorter than eight. The rules
    // must match those of the word loop: 0x7f passes in both, since JSON does not require it to be
    // escaped.
    for (; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return false;
    }
    return true;
}

void append_text(std::string& out, std::string_view text) {
    if (needs_no_escape(text)) {
        out += '"';
        out += text;
        out += '"';
    } else {
        // Writes its own surrounding quotes, unlike the plain path above.
        append_json_string(out, text);
    }
}

// Writes one compact object straight into the caller's buffer: the "type"
// tag first, then each key in the order given.
class ObjectWriter {
public:
    ObjectWriter(std::string& out, std::string_view type) : out_(out) {
        out_ += "{\"type\":";
        append_text(out_, type);
    }
    // The closing brace appears only when the writer is destroyed, so the buffer is not complete
    // JSON while one is alive. Below, a temporary ends with its statement and a named writer with
    // its function.
    ~ObjectWriter() { out_ += '}'; }

    void text(std::string_view key, std::string_view value) {
        begin(key);
        append_text(out_, value);
    }
    // Writes plain decimal digits over the full 64-bit range, without rounding or an exponent.
    void number(std::string_view key, std::uint64_t value) {
        begin(key);
        out_ += std::to_string(value);
    }
    void boolean(std::string_view key, bool value) {
        begin(key);
        out_ += value ? "true" : "false";
    }
    void texts(std::string_view key, const std::vector<std::string>& values) {
        begin(key);
        out_ += '[';
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) out_ += ',';
            append_text(out_, values[i]);
        }
        out_ += ']';
    }

private:
    // The constructor has already written the type, so a leading comma is right for each member:
    // {"type":"ring" is followed by ,"on":true and then the brace. Keys are not escaped, so they
    // must be plain literals like the ones below.
    void begin(std::string_view key) {
        out_ += ",\"";
        out_ += key;
        out_ += "\":";
    }

    std::string& out_;
};

struct Write {
    std::string& out;

    void operator()(const DesktopMessage::Paired& m) const { ObjectWriter(out, "paired").text("device_key", m.device_key); }
    void operator()(const DesktopMessage::Action& m) const {
        ObjectWriter w(out, "action");
        w.text("target_id", m.target_id);
        w.text("action", phone_action_name(m.action));
    }
    // Constructor and destructor do all the work here, giving {"type":"pong"}.
    void operator()(const DesktopMessage::Pong&) const { ObjectWriter(out, "pong"); }
    void operator()(const DesktopMessage::Features& m) const { ObjectWriter(out, "features").texts("features", m.features); }
    void operator()(const DesktopMessage::Reply& m) const {
        ObjectWriter w(out, "reply");
        w.text("target_id", m.target_id);
        w.text("text", m.text);
    }
    void operator()(const DesktopMessage::Ring& m) const { ObjectWriter(out, "ring").boolean("on", m.on); }
    void operator()(const DesktopMessage::Share& m) const { ObjectWriter(out, "share").text("text", m.text); }
    void operator()(const DesktopMessage::FileStart& m) const {
        ObjectWriter w(out, "file_start");
        w.text("id", m.id);
        w.text("name", m.name);
        w.number("size", m.size);
        if (m.mime) w.text("mime", *m.mime);
    }
    void operator()(const DesktopMessage::FileChunk& m) const {
        ObjectWriter w(out, "file_chunk");
        w.text("id", m.id);
        w.number("offset", m.offset);
        w.text("data", m.data);
    }
    void operator()(const DesktopMessage::FileEnd& m) const { ObjectWriter(out, "file_end").text("id", m.id); }
    void operator()(const DesktopMessage::FileCancel& m) const {
        ObjectWriter w(out, "file_cancel");
        w.text("id", m.id);
        w.text("reason", m.reason);
    }
};

// The bytes of a message's texts, each with its quotes and separator.
struct TextBytes {
    std::size_t operator()(const DesktopMessage::Paired& m) const { return m.device_key.size(); }
    // The action name is left out because the fixed allowance in desktop_message_size_hint covers
    // it; the longer of the two has 12 characters.
    std::size_t operator()(const DesktopMessage::Action& m) const { return m.target_id.size(); }
    std::size_t operator()(const DesktopMessage::Pong&) const { return 0; }
    std::size_t operator()(const DesktopMessage::Features& m) const {
        std::size_t total = 0;
        // Two quotes and a comma for each entry. The list has no fixed length, so its punctuation
        // cannot come out of the constant allowance.
        for (const auto& feature : m.features) total += feature.size() + 3;
        return total;
    }
    std::size_t operator()(const DesktopMessage::Reply& m) const { return m.target_id.size() + m.text.size(); }
    std::size_t operator()(const DesktopMessage::Ring&) const { return 0; }
    std::size_t operator()(const DesktopMessage::Share& m) const { return m.text.size(); }
    std::size_t operator()(const DesktopMessage::FileStart& m) const {
        return m.id.size() + m.name.size() + (m.mime ? m.mime->size() : 0);
    }
    std::size_t operator()(const DesktopMessage::FileChunk& m) const { return m.id.size() + m.data.size(); }
    std::size_t operator()(const DesktopMessage::FileEnd& m) const { return m.id.size(); }
    std::size_t operator()(const DesktopMessage::FileCancel& m) const { return m.id.size() + m.reason.size(); }
};

} // namespace

std::size_t desktop_message_size_hint(const DesktopMessage& message) {
    // 128 bytes hold the tag, the keys, numbers and punctuation of every variant.
    return 128 + std::visit(TextBytes{}, message.value);
}

std::string_view phone_action_name(PhoneAction action) {
    switch (action) {
    case PhoneAction::Dismiss: return "dismiss";
    case PhoneAction::DeclineCall: return "decline_call";
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // when a new action is missing from the switch.
    return "dismiss";
}

// Appends without clearing, so a caller that reuses a buffer has to empty it first.
void write_desktop_message(const DesktopMessage& message, std::string& out) {
    std::visit(Write{out}, message.value);
}

std::string write_desktop_message(const DesktopMessage& message) {
    std::string out;
    write_desktop_message(message, out);
    return out;
}

} // namespace pivra

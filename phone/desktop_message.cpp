#include "phone/desktop_message.h"

#include "core/json/json_writer.h"

#include <string>

namespace pivra {
namespace {

// Writes one compact object straight into the caller's buffer: the "type"
// tag first, then each key in the order given.
class ObjectWriter {
public:
    ObjectWriter(std::string& out, std::string_view type) : out_(out) {
        out_ += "{\"type\":";
        append_json_string(out_, type);
    }
    ~ObjectWriter() { out_ += '}'; }

    void text(std::string_view key, std::string_view value) {
        begin(key);
        append_json_string(out_, value);
    }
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
            append_json_string(out_, values[i]);
        }
        out_ += ']';
    }

private:
    void begin(std::string_view key) {
        out_ += ',';
        append_json_string(out_, key);
        out_ += ':';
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

} // namespace

std::string_view phone_action_name(PhoneAction action) {
    switch (action) {
    case PhoneAction::Dismiss: return "dismiss";
    case PhoneAction::DeclineCall: return "decline_call";
    }
    return "dismiss";
}

void write_desktop_message(const DesktopMessage& message, std::string& out) {
    std::visit(Write{out}, message.value);
}

std::string write_desktop_message(const DesktopMessage& message) {
    std::string out;
    write_desktop_message(message, out);
    return out;
}

} // namespace pivra

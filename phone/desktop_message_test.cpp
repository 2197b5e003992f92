/*
 * Pins the exact JSON text of desktop messages, byte for byte, including key order and the absence
 * of spaces. The first test sends many texts through one single-text variant to cover both the
 * quick scan and the escaping path; the second covers each variant once or more and checks the
 * size estimate against the real length.
 */
#include "phone/desktop_message.h"


#include <gtest/gtest.h>

namespace pivra {
namespace {

TEST(DesktopMessage, TextsEscapeOnlyWhatJsonRequires) {
    struct Case {
        std::string_view text;
        // Includes the surrounding quotes.
        std::string_view written;
    };
    // The NUL case gives its length explicitly, since a view built from a bare literal would end
    // at the NUL. The literal with \xff is split before the b, which would otherwise be read as
    // another hex digit. Among the long texts, the quote at index 8 is in the first lane of the
    // second word, the backslash at index 15 in its last, and the newline at index 17 in the tail.
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"", R"("")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\path", R"("C:\\path")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string_view("\0", 1), R"("\u0000")"},
        {"\x01\x0b\x1b\x1f", R"("\u0001\u000b\u001b\u001f")"},
        {"/ < > & ' \x7f", "\"/ < > & ' \x7f\""},
        {"caf\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x93\xb1", "\"caf\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x93\xb1\""},
        // Bytes that are no UTF-8 become U+FFFD so the phone's reader accepts the text.
        {"a\xff" "b", "\"a\xef\xbf\xbd" "b\""},
        // Long texts are scanned eight bytes at a time: a character to escape
        // in any lane, and in the tail after the last full word.
        {"abcdefgh\"jklmnop", R"("abcdefgh\"jklmnop")"},
        {"abcdefghijklmno\\", R"("abcdefghijklmno\\")"},
        {"abcdefghijklmn\x1fz", R"("abcdefghijklmn\u001fz")"},
        {"abcdefghijklmnopq\n", R"("abcdefghijklmnopq\n")"},
        {"abcdefghijklmn\xc3\xa9", "\"abcdefghijklmn\xc3\xa9\""},
        {"abcdefghijklmn\xc3", "\"abcdefghijklmn\xef\xbf\xbd\""},
        {"ABCDEFGH !#$%&()*+,-./:;<=>?@[]^_`{|}~\x7f", "\"ABCDEFGH !#$%&()*+,-./:;<=>?@[]^_`{|}~\x7f\""},
    };
    for (const auto& c : cases) {
        // The text is copied from the view and not from a C string, which keeps an embedded NUL.
        EXPECT_EQ(write_desktop_message({DesktopMessage::Share{std::string(c.text)}}),
                  R"({"type":"share","text":)" + std::string(c.written) + "}");
    }
}

TEST(DesktopMessage, EveryVariantIsWrittenCompactWithKeysInOrder) {
    struct Case {
        DesktopMessage message;
        std::string_view json;
    };
    // The inner braces fill the variant, the outer ones the message. The first features case is
    // built from desktop_features, so changing that list means changing the expected text. The
    // first file size is the largest 64-bit value, at 20 digits the longest number that can be
    // written.
    const Case cases[] = {
        {{DesktopMessage::Paired{"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"}},
         R"({"type":"paired","device_key":"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"})"},
        {{DesktopMessage::Action{"n-1", PhoneAction::Dismiss}}, R"({"type":"action","target_id":"n-1","action":"dismiss"})"},
        {{DesktopMessage::Action{"call-7", PhoneAction::DeclineCall}},
         R"({"type":"action","target_id":"call-7","action":"decline_call"})"},
        {{DesktopMessage::Pong{}}, R"({"type":"pong"})"},
        {{DesktopMessage::Features{{desktop_features.begin(), desktop_features.end()}}},
         R"({"type":"features","features":["battery","reply","ring","share","files"]})"},
        {{DesktopMessage::Features{}}, R"({"type":"features","features":[]})"},
        {{DesktopMessage::Reply{"n-2", "On my way\n\"soon\""}},
         R"({"type":"reply","target_id":"n-2","text":"On my way\n\"soon\""})"},
        {{DesktopMessage::Ring{true}}, R"({"type":"ring","on":true})"},
        {{DesktopMessage::Ring{false}}, R"({"type":"ring","on":false})"},
        {{DesktopMessage::Share{"https://example.org/a?b=c"}}, R"({"type":"share","text":"https://example.org/a?b=c"})"},
        {{DesktopMessage::FileStart{"t1", "photo.png", 18446744073709551615ull, "image/png"}},
         R"({"type":"file_start","id":"t1","name":"photo.png","size":18446744073709551615,"mime":"image/png"})"},
        {{DesktopMessage::FileStart{"t2", "notes", 0, std::nullopt}},
         R"({"type":"file_start","id":"t2","name":"notes","size":0})"},
        {{DesktopMessage::FileChunk{"t1", 49152, "AAEC"}}, R"({"type":"file_chunk","id":"t1","offset":49152,"data":"AAEC"})"},
        {{DesktopMessage::FileEnd{"t1"}}, R"({"type":"file_end","id":"t1"})"},
        {{DesktopMessage::FileCancel{"t1", "cancelled"}}, R"({"type":"file_cancel","id":"t1","reason":"cancelled"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(write_desktop_message(c.message), c.json);
        // Without escapes the reserved room holds the whole text.
        EXPECT_GE(desktop_message_size_hint(c.message), c.json.size()) << c.json;
    }
}

} // namespace
} // namespace pivra

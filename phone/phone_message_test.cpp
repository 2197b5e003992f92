/*
 * Runs read_phone_message against tables of JSON texts and looks only at what comes back. The
 * first table pairs each accepted text with a function that inspects the variant read from it, and
 * the second lists texts that must be refused. The last two tests cover the overload that takes
 * bytes and the wording of an error. The helper as picks the expected variant out of a message,
 * and nested_arrays builds the texts on either side of the nesting limit.
 */
#include "phone/phone_message.h"

#include <gtest/gtest.h>

#include <functional>

namespace pivra {
namespace {

// Throws instead of using an EXPECT macro because it has to return a reference, and there is none
// to give when another variant is held. GoogleTest reports the exception as a failure and leaves
// the test, so later rows of the table do not run. The reference points into the message and is
// valid only as long as it.
template <class T>
const T& as(const PhoneMessage& message) {
    const T* variant = std::get_if<T>(&message.value);
    if (!variant) throw std::runtime_error("another variant was read");
    return *variant;
}

// A depth of 2 gives "[[]]". The object around the arrays counts as a level too, so the accepted
// row with 126 arrays is 127 levels deep, and the refused row with 127 arrays is 128 levels deep.
// Both rows are needed to pin the limit from each side.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(PhoneMessageReader, ReadsEveryVariantWithItsDefaults) {
    // Each row carries its own check because the variants share no common fields to compare. The
    // text is a std::string since the nesting row is put together at run time.
    struct Case {
        std::string text;
        std::function<void(const PhoneMessage&)> check;
    };
    // Where a variant has optional keys, rows with and without them show both the default and the
    // value that was sent. The ping row with "id":7 and a nested "ping" object shows that unknown
    // keys are skipped whatever their type, even when the name is a real key of another variant.
    const Case cases[] = {
        {R"({"type":"notification","id":"n1","app":"Messages"})",
         [](const PhoneMessage& m) {
             // Only the required keys are sent here, so every other field must keep the default
             // from its struct.
             const auto& n = as<PhoneMessage::Notification>(m);
             EXPECT_EQ(n.id, "n1");
             EXPECT_EQ(n.app, "Messages");
             EXPECT_EQ(n.title, "");
             EXPECT_EQ(n.text, "");
             // An absent progress must stay empty and not turn into 0. The later row with
             // "progress":null expects the same result.
             EXPECT_FALSE(n.progress);
             EXPECT_FALSE(n.ongoing);
             EXPECT_FALSE(n.replyable);
         }},
        {R"({"replyable":true,"ongoing":true,"progress":0.25,"text":"Hi \u00e9\n","title":"Ann","app":"Chat","id":"n2","type":"notification"})",
         [](const PhoneMessage& m) {
             // The keys come in reverse order with "type" last, so the reader must cope with
             // fields it meets before it knows the variant.
             const auto& n = as<PhoneMessage::Notification>(m);
             EXPECT_EQ(n.title, "Ann");
             EXPECT_EQ(n.text, "Hi \xc3\xa9\n");
             // 0.25 has an exact binary form, so comparing for equality is sound. An empty
             // optional would compare unequal and fail too.
             EXPECT_EQ(n.progress, 0.25);
             EXPECT_TRUE(n.ongoing);
             EXPECT_TRUE(n.replyable);
         }},
        {R"({"type":"notification","id":"n3","app":"a","progress":null})",
         [](const PhoneMessage& m) { EXPECT_FALSE(as<PhoneMessage::Notification>(m).progress); }},
        {R"({"type":"notification","id":"n4","app":"a","progress":3})",
         [](const PhoneMessage& m) { EXPECT_EQ(as<PhoneMessage::Notification>(m).progress, 3.0); }},
        {R"({"type":"notification_removed","id":"n1"})",
         [](const PhoneMessage& m) { EXPECT_EQ(as<PhoneMessage::NotificationRemoved>(m).id, "n1"); }},
        {R"({"type":"call","id":"c1","state":"ringing","caller":null})",
         [](const PhoneMessage& m) {
             const auto& c = as<PhoneMessage::Call>(m);
             EXPECT_EQ(c.state, CallState::Ringing);
             // Caller is sent as null and number is left out; both must end up empty.
             EXPECT_FALSE(c.caller);
             EXPECT_FALSE(c.number);
         }},
        {R"({"type":"call","id":"c1","state":"ended","caller":"Ann","number":"+441234"})",
         [](const PhoneMessage& m) {
             const auto& c = as<PhoneMessage::Call>(m);
             EXPECT_EQ(c.state, CallState::Ended);
             EXPECT_EQ(c.caller, "Ann");
             EXPECT_EQ(c.number, "+441234");
         }},
        {R"({"type":"call","id":"c1","state":"active"})",
         [](const PhoneMessage& m) { EXPECT_EQ(as<PhoneMessage::Call>(m).state, CallState::Active); }},
        {R"({"type":"ping"})", [](const PhoneMessage& m) { as<PhoneMessage::Ping>(m); }},
        {R"({"type":"ping","id":7,"ping":{"type":"x"},"type_":null})", [](const PhoneMessage& m) { as<PhoneMessage::Ping>(m); }},
        {R"({"type":"features"})", [](const PhoneMessage& m) { EXPECT_TRUE(as<PhoneMessage::Features>(m).features.empty()); }},
        {R"({"type":"features","features":["ring","files"]})",
         [](const PhoneMessage& m) {
             // The extra parentheses keep the comma inside the braces from splitting the macro's
             // arguments. The comparison also fixes the order of the features.
             EXPECT_EQ(as<PhoneMessage::Features>(m).features, (std::vector<std::string>{"ring", "files"}));
         }},
        {R"({"type":"battery","percent":150})",
         [](const PhoneMessage& m) {
             // 150 is no sensible percentage but fits in 8 bits, so it must come through
             // unchanged. The range ends at 255, which a later row reads, while 256 is among the
             // refused texts.
             EXPECT_EQ(as<PhoneMessage::Battery>(m).percent, 150);
             EXPECT_FALSE(as<PhoneMessage::Battery>(m).charging);
         }},
        {R"({"type":"battery","percent":0,"charging":true})",
         [](const PhoneMessage& m) { EXPECT_TRUE(as<PhoneMessage::Battery>(m).charging); }},
        {R"({"type":"battery","percent":255})",
         [](const PhoneMessage& m) { EXPECT_EQ(as<PhoneMessage::Battery>(m).percent, 255); }},
        {R"({"type":"ring_state","ringing":true})", [](const PhoneMessage& m) { EXPECT_TRUE(as<PhoneMessage::RingState>(m).ringing); }},
        {R"({"type":"share","text":"https://example.org"})",
         [](const PhoneMessage& m) { EXPECT_EQ(as<PhoneMessage::Share>(m).text, "https://example.org"); }},
        {R"({"type":"file_start","id":"t1","name":"a.pdf","size":18446744073709551615})",
         [](const PhoneMessage& m) {
             const auto& f = as<PhoneMessage::FileStart>(m);
             // This is the largest 64-bit value. A reader that went through double would round it
             // up to 18446744073709551616, which no longer fits and is itself in the refused
             // table.
             EXPECT_EQ(f.size, 18446744073709551615ull);
             EXPECT_FALSE(f.mime);
         }},
        {R"({"type":"file_start","id":"t1","name":"a.pdf","size":0,"mime":"application/pdf"})",
         [](const PhoneMessage& m) { EXPECT_EQ(as<PhoneMessage::FileStart>(m).mime, "application/pdf"); }},
        {R"({"type":"file_chunk","id":"t1","offset":49152,"data":"AAEC"})",
         [](const PhoneMessage& m) {
             EXPECT_EQ(as<PhoneMessage::FileChunk>(m).offset, 49152u);
             // The four characters must arrive as they were sent; decoding them would give the
             // three bytes 0, 1 and 2.
             EXPECT_EQ(as<PhoneMessage::FileChunk>(m).data, "AAEC");
         }},
        {R"({"type":"file_end","id":"t1"})", [](const PhoneMessage& m) { EXPECT_EQ(as<PhoneMessage::FileEnd>(m).id, "t1"); }},
        {R"({"type":"file_cancel","id":"t1"})",
         [](const PhoneMessage& m) { EXPECT_EQ(as<PhoneMessage::FileCancel>(m).reason, ""); }},
        {R"({"type":"file_cancel","id":"t1","reason":"too_large"})",
         [](const PhoneMessage& m) { EXPECT_EQ(as<PhoneMessage::FileCancel>(m).reason, "too_large"); }},
        {" \t\r\n{\"type\":\"ping\"} \t\r\n", [](const PhoneMessage& m) { as<PhoneMessage::Ping>(m); }},
        // The message object is one level of nesting.
        {R"({"type":"ping","x":)" + nested_arrays(126) + "}", [](const PhoneMessage& m) { as<PhoneMessage::Ping>(m); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = read_phone_message(c.text);
        // ASSERT leaves the test here, before the next line dereferences a result that holds no
        // message.
        ASSERT_TRUE(read.ok()) << read.error().text();
        c.check(*read);
    }
}

// Many rows sit one small change away from an accepted text, which ties the refusal to a single
// rule. For example, 256 is the first percent past 8 bits, and 5e1 equals 50 but is not written as
// an integer. A vertical tab is refused after the object although tab, carriage return, line feed
// and space are accepted there. The byte \xff can never occur in UTF-8; its row is an ordinary
// literal because a raw string would keep the backslash.
TEST(PhoneMessageReader, RefusesWhatIsNoValidMessage) {
    const std::string refused[] = {
        // Tag
        R"({"id":"n1","app":"a"})",
        R"({"type":"hello","id":"n1"})",
        R"({"type":"Ping"})",
        R"({"type":null})",
        R"({"type":["ping"]})",
        R"({"type":"ping","type":"ping"})",
        R"({"type":"share","text":"a","type":"ping"})",
        // Required keys and duplicates
        R"({"type":"notification","id":"n1"})",
        R"({"type":"notification","id":"n1","app":"a","id":"n2"})",
        R"({"type":"notification","id":"n1","app":"a","title":"x","title":"y"})",
        R"({"type":"notification_removed"})",
        R"({"type":"call","id":"c1"})",
        R"({"type":"battery"})",
        R"({"type":"ring_state"})",
        R"({"type":"share"})",
        R"({"type":"file_start","id":"t1","name":"a"})",
        R"({"type":"file_chunk","id":"t1","offset":0})",
        R"({"type":"file_end"})",
        R"({"type":"file_cancel","reason":"x"})",
        // Null only for the optional keys
        R"({"type":"notification","id":"n1","app":"a","title":null})",
        R"({"type":"notification","id":null,"app":"a"})",
        R"({"type":"notification","id":"n1","app":"a","ongoing":null})",
        R"({"type":"features","features":null})",
        R"({"type":"battery","percent":50,"charging":null})",
        R"({"type":"file_cancel","id":"t1","reason":null})",
        // Wrong types
        R"({"type":"notification","id":"n1","app":"a","ongoing":"true"})",
        R"({"type":"notification","id":"n1","app":"a","replyable":1})",
        R"({"type":"notification","id":"n1","app":"a","progress":"0.5"})",
        R"({"type":"notification","id":1,"app":"a"})",
        R"({"type":"call","id":"c1","state":"missed"})",
        R"({"type":"call","id":"c1","state":"Ringing"})",
        R"({"type":"call","id":"c1","state":{"ringing":null}})",
        R"({"type":"call","id":"c1","state":"ringing","caller":5})",
        R"({"type":"features","features":"ring"})",
        R"({"type":"features","features":["ring",null]})",
        R"({"type":"ring_state","ringing":"yes"})",
        // Ranges: exact integers only
        R"({"type":"battery","percent":300})",
        R"({"type":"battery","percent":256})",
        R"({"type":"battery","percent":-1})",
        R"({"type":"battery","percent":50.0})",
        R"({"type":"battery","percent":5e1})",
        R"({"type":"file_start","id":"t1","name":"a","size":1.5})",
        R"({"type":"file_start","id":"t1","name":"a","size":1.0})",
        R"({"type":"file_start","id":"t1","name":"a","size":-1})",
        R"({"type":"file_start","id":"t1","name":"a","size":-0})",
        R"({"type":"file_start","id":"t1","name":"a","size":18446744073709551616})",
        R"({"type":"file_chunk","id":"t1","offset":"0","data":""})",
        // Not one JSON object
        R"({"type":"ping"} x)",
        R"({"type":"ping"}{"type":"ping"})",
        R"({"type":"ping"},)",
        R"([{"type":"ping"}])",
        R"("ping")",
        "",
        " ",
        R"({"type":"ping")",
        R"({"type":"ping",})",
        "{\"type\":\"share\",\"text\":\"\xff\"}",
        "{\"type\":\"ping\"}\v",
        R"({"type":"ping","x":)" + nested_arrays(127) + "}",
    };
    // EXPECT lets the loop go on after a failure, so one run shows each text that was wrongly
    // accepted.
    for (const auto& text : refused) EXPECT_FALSE(read_phone_message(text).ok()) << text;
}

// Covers the overload that fits what open_message returns, a vector of bytes. A default span has a
// null data pointer and size zero, and must be refused without being read.
TEST(PhoneMessageReader, ReadsFromOpenedBytes) {
    const std::string text = R"({"type":"ring_state","ringing":false})";
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    auto read = read_phone_message(std::span<const std::uint8_t>(bytes));
    ASSERT_TRUE(read.ok());
    EXPECT_FALSE(as<PhoneMessage::RingState>(*read).ringing);
    EXPECT_FALSE(read_phone_message(std::span<const std::uint8_t>()).ok());
}

// 300 is a well-formed integer that fails only on the range of the field, so the error can name
// both the key and the number. The message is compared whole, so rewording it in the reader means
// changing this test as well.
TEST(PhoneMessageReader, ErrorsNameTheField) {
    auto read = read_phone_message(R"({"type":"battery","percent":300})");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().path, "percent");
    EXPECT_EQ(read.error().message, "invalid value: integer `300`, expected u8");
}

} // namespace
} // namespace pivra

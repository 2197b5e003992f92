/*
 * Checks the activity rules through a table of changes: a row edits a fresh valid activity, says
 * whether it came through the API and gives the error expected, or none. Many rows sit on the two
 * sides of a limit, and rows that break two rules at once pin the order in which the rules run.
 * Further tests hold the icon name list to the rule that uses it, the ttl conversion to its bounds
 * and rounding, and the single-part validators to use on their own. Messages are compared word for
 * word, so rewording one in the validator means changing it here too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/activity/activity_validation.h"
#include "core/activity/builtin_icon_names.h"

namespace pivra {
namespace {

// This baseline has to pass every rule, so that an error seen in a row can only come from that
// row's change. A new mandatory field must be filled in here, or the rows that expect no error
// will fail.
Activity valid_activity() {
    Activity a;
    a.id = "build-1";
    a.source = "ci";
    a.title = "Build";
    return a;
}

// std::string's own fill constructor repeats a single char, which cannot build a run of multi-byte
// characters; this appends the whole unit, so 64 four-byte units give 256 bytes.
std::string repeat(std::string_view unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

// One code point in four bytes. Limits tested with it tell counting code points from counting
// bytes: a title of 120 of these is 480 bytes and must still pass the limit of 120.
const std::string kFourByteChar = "\xf0\x9f\x98\x80";  // U+1F600
// The prefix is 22 bytes long and counts towards the image limit, so the rows at the limit
// subtract its size: 22 + 699978 = 700000 passes, and one more byte is refused.
const std::string kPng = "data:image/png;base64,";

// The name is printed when the row fails. The change works on the activity in place, and an empty
// expected value means that the activity must be accepted.
struct Case {
    const char* name;
    std::function<void(Activity&)> change;
    bool from_api;
    std::optional<ValidationError> expected;
};

TEST(ValidateActivity, BoundaryTable) {
    const auto ok = std::optional<ValidationError>{};
    // Spells out the optional type, so that the result has the same type as ok and both fit the
    // expected field of a row.
    const auto err = [](const char* field, std::string message) {
        return std::optional<ValidationError>{ValidationError{field, std::move(message)}};
    };
    // These texts are shared by several rows; id_chars serves both "id" and "actions.id", because
    // the two fields follow the same character rule and differ only in the reported path.
    const std::string id_chars = "may only contain letters, digits, '-', '_', '.' and ':'";
    const std::string builtin = "builtin icon names are lowercase letters, digits and '-'";
    const std::string text_icon = "text icons must be 1-16 characters (an emoji works well)";
    const std::string data_uri = "images must be base64 png, jpeg, webp or gif data URIs";
    const std::string scheme = "only http:// and https:// links are allowed";
    // The inner lambda captures url by value, since it runs in the loop below, long after this
    // call and its parameter are gone.
    const auto with_url = [](std::string url) {
        return [url](Activity& a) { a.actions = {Action{"go", "Go", url, false}}; };
    };

    // Rows with two faults matter most when rules are moved: the expected error is that of the
    // earlier rule. The link limit counts the scheme, so 8 + 2040 = 2048 characters pass and 2049
    // do not. In the no-break space row the literal is split before "b", because b is a hex digit
    // and would otherwise be read as part of the \xa0 escape.
    const Case cases[] = {
        {"valid", [](Activity&) {}, true, ok},
        {"id of 64", [](Activity& a) { a.id = std::string(64, 'a'); }, true, ok},
        {"id of 65", [](Activity& a) { a.id = std::string(65, 'a'); }, true, err("id", "must be 1-64 characters")},
        {"empty id", [](Activity& a) { a.id = ""; }, true, err("id", "must be 1-64 characters")},
        {"id with space", [](Activity& a) { a.id = "a b"; }, true, err("id", id_chars)},
        {"id non-ascii", [](Activity& a) { a.id = "caf\xc3\xa9"; }, true, err("id", id_chars)},
        {"id all kinds", [](Activity& a) { a.id = "A-z_0.9:x"; }, true, ok},
        {"blank source", [](Activity& a) { a.source = " \t"; }, false, err("source", "must be 1-64 characters")},
        {"source 64 chars", [&](Activity& a) { a.source = repeat(kFourByteChar, 64); }, true, ok},
        {"source 65 chars", [](Activity& a) { a.source = std::string(65, 's'); }, true,
         err("source", "must be 1-64 characters")},
        {"reserved source from api", [](Activity& a) { a.source = "pivra.media"; }, true,
         err("source", "the 'pivra.' prefix is reserved for built-in features")},
        {"reserved source built in", [](Activity& a) { a.source = "pivra.media"; }, false, ok},
        {"capital prefix from api", [](Activity& a) { a.source = "Pivra.media"; }, true, ok},
        {"title of white space", [](Activity& a) { a.title = " \xe3\x80\x80\xc2\xa0\n"; }, true,
         err("title", "must not be empty")},
        {"title of 120 four-byte chars", [&](Activity& a) { a.title = repeat(kFourByteChar, 120); }, true, ok},
        {"title of 121 chars", [](Activity& a) { a.title = std::string(121, 't'); }, true,
         err("title", "must be at most 120 characters")},
        {"empty subtitle", [](Activity& a) { a.subtitle = ""; }, true, ok},
        {"subtitle of 241", [](Activity& a) { a.subtitle = std::string(241, 's'); }, true,
         err("subtitle", "must be at most 240 characters")},
        {"builtin icon", [](Activity& a) { a.icon = "builtin:volume-2"; }, true, ok},
        {"unknown builtin icon", [](Activity& a) { a.icon = "builtin:does-not-exist"; }, true,
         err("icon", "there is no builtin icon 'does-not-exist'; the names are: " + builtin_icon_name_list())},
        {"bare builtin", [](Activity& a) { a.icon = "builtin:"; }, true, err("icon", builtin)},
        {"builtin capital", [](Activity& a) { a.icon = "builtin:Music"; }, true, err("icon", builtin)},
        {"builtin of 33", [](Activity& a) { a.icon = "builtin:" + std::string(33, 'a'); }, true, err("icon", builtin)},
        {"data icon png", [&](Activity& a) { a.icon = kPng + "AAAA"; }, true, ok},
        {"data icon text", [](Activity& a) { a.icon = "data:text/plain;base64,AAAA"; }, true, err("icon", data_uri)},
        {"data icon capital", [](Activity& a) { a.icon = "data:image/PNG;base64,AAAA"; }, true, err("icon", data_uri)},
        {"text icon 16 four-byte", [&](Activity& a) { a.icon = repeat(kFourByteChar, 16); }, true, ok},
        {"text icon 17", [](Activity& a) { a.icon = std::string(17, 'x'); }, true, err("icon", text_icon)},
        {"empty text icon", [](Activity& a) { a.icon = ""; }, true, err("icon", text_icon)},
        {"image at limit", [&](Activity& a) { a.icon = kPng + std::string(700000 - kPng.size(), 'A'); }, true, ok},
        {"image over limit", [&](Activity& a) { a.icon = kPng + std::string(700001 - kPng.size(), 'A'); }, true,
         err("icon", "image is too large (max ~500 KB)")},
        {"progress 0 and 1", [](Activity& a) { a.progress = 1.0; }, true, ok},
        {"progress over 1", [](Activity& a) { a.progress = 1.0001; }, true,
         err("progress", "must be a number between 0 and 1")},
        {"progress NaN", [](Activity& a) { a.progress = std::nan(""); }, true,
         err("progress", "must be a number between 0 and 1")},
        {"countdown without ends_at", [](Activity& a) { a.template_ = ActivityTemplate::countdown; }, false,
         err("ends_at", "countdown activities need ends_at (milliseconds since epoch)")},
        {"countdown in the past",
         [](Activity& a) {
             a.template_ = ActivityTemplate::countdown;
             // One millisecond after the epoch is long past, yet the row expects success: the rule
             // asks that ends_at is present, not that it lies ahead.
             a.ends_at = 1;
         },
         true, ok},
        {"media template from api", [](Activity& a) { a.template_ = ActivityTemplate::media; }, true,
         err("template", "the media template is reserved for built-in features")},
        {"media template built in", [](Activity& a) { a.template_ = ActivityTemplate::media; }, false, ok},
        {"three actions",
         [](Activity& a) { a.actions = {make_action("a", "A", false), make_action("b", "B", false), make_action("c", "C", true)}; },
         true, ok},
        {"four actions fail before any is looked at",
         [](Activity& a) { a.actions = {Action{}, Action{}, Action{}, Action{}}; }, true,
         err("actions", "at most 3 actions are allowed")},
        {"duplicate action ids",
         [](Activity& a) { a.actions = {make_action("ok", "OK", false), make_action("ok", "Fine", false)}; }, true,
         err("actions.id", "duplicate action id 'ok'")},
        {"bad action id", [](Activity& a) { a.actions = {make_action("o k", "OK", false)}; }, true,
         err("actions.id", id_chars)},
        {"blank label", [](Activity& a) { a.actions = {make_action("a", "  ", false)}; }, true,
         err("actions.label", "must be 1-24 characters")},
        {"label of 25", [](Activity& a) { a.actions = {make_action("a", std::string(25, 'l'), false)}; }, true,
         err("actions.label", "must be 1-24 characters")},
        {"all checks of one action before the next",
         [](Activity& a) { a.actions = {Action{"a", "A", "ftp://x", false}, make_action("a", "B", false)}; }, true,
         err("actions.url", scheme)},
        {"bare http scheme", with_url("http://"), true, ok},
        {"upper-case HTTP", with_url("HTTPS://EXAMPLE.COM/x"), true, ok},
        {"other scheme", with_url("javascript:alert(1)"), true, err("actions.url", scheme)},
        {"space in link", with_url("https://a b"), true, err("actions.url", "invalid URL")},
        {"no-break space in link", with_url("https://a\xc2\xa0" "b"), true, err("actions.url", "invalid URL")},
        {"control in link", with_url("https://a\x7f"), true, err("actions.url", "invalid URL")},
        {"C1 control in link", with_url("https://a\xc2\x85"), true, err("actions.url", "invalid URL")},
        {"link of 2048", with_url("https://" + std::string(2040, 'a')), true, ok},
        {"link of 2049", with_url("https://" + std::string(2041, 'a')), true, err("actions.url", "invalid URL")},
        {"media artwork not image", [](Activity& a) { a.media.emplace().artwork = "https://x/a.png"; }, false,
         err("media.artwork", data_uri)},
        {"media app too long", [](Activity& a) { a.media.emplace().app = std::string(241, 'a'); }, false,
         err("media.app", "must be at most 240 characters")},
        {"media artist before album",
         [](Activity& a) {
             // Both fields are one character over 240, so the error shows which is looked at
             // first. emplace creates the media object; the next line must use -> because a second
             // emplace would discard the artist.
             a.media.emplace().artist = std::string(241, 'a');
             a.media->album = std::string(241, 'b');
         },
         false,
         err("media.artist", "must be at most 240 characters")},
        {"id reported before title",
         [](Activity& a) {
             // Both fields break their rules, and only the id may be reported.
             a.id = "";
             a.title = "";
         },
         true, err("id", "must be 1-64 characters")},
        {"template rule before actions",
         [](Activity& a) {
             a.template_ = ActivityTemplate::countdown;
             // Four actions are over the limit of 3, but the missing ends_at has to be reported
             // before the actions are counted.
             a.actions = {Action{}, Action{}, Action{}, Action{}};
         },
         true, err("ends_at", "countdown activities need ends_at (milliseconds since epoch)")},
        {"progress before template rule",
         [](Activity& a) {
             // With from_api true the media template is refused as well, so this row proves that
             // progress is checked ahead of the template.
             a.progress = -1;
             a.template_ = ActivityTemplate::media;
         },
         true, err("progress", "must be a number between 0 and 1")},
    };
    for (const auto& c : cases) {
        // A new activity for each row keeps one row's change from leaking into the next.
        Activity a = valid_activity();
        c.change(a);
        EXPECT_EQ(validate_activity(a, c.from_api), c.expected) << c.name;
    }
}

// Every name of the list is taken, whatever the source; the list is sorted, as its look-up needs.
TEST(ValidateActivity, EveryBuiltinIconNameIsTaken) {
    const auto names = builtin_icon_names();
    EXPECT_EQ(names.size(), 52u);
    // The look-up is a binary search, which can miss names that are present once the order is
    // broken.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const std::string_view name : names) {
        Activity a = valid_activity();
        // The copy into std::string is needed because a string_view cannot be added to a string
        // literal with +.
        a.icon = "builtin:" + std::string(name);
        EXPECT_EQ(validate_activity(a, true), std::nullopt) << name;
        EXPECT_EQ(validate_activity(a, false), std::nullopt) << name;
    }
    // The first 33 characters are 7 for "alert, ", 9 for "battery, " and 17 for
    // "battery-charging,", which checks the separator and the order without repeating the whole
    // list.
    EXPECT_EQ(builtin_icon_name_list().substr(0, 33), "alert, battery, battery-charging,");
}

TEST(ValidationError, TextIsFieldColonMessage) {
    EXPECT_EQ(validation_error("actions.url", "invalid URL").text(), "actions.url: invalid URL");
}

// A ttl is turned into milliseconds and added to now. The upper bound 604800 s is seven days and
// is itself allowed, while zero is not.
TEST(ExpiryFromTtl, BoundsRoundingAndRefusals) {
    const std::uint64_t now = 1'000'000;
    // The star unwraps the Result, leaving the inner optional: having no ttl is a success without
    // an expiry time, not an error.
    EXPECT_EQ(*expiry_from_ttl(now, std::nullopt), std::nullopt);
    EXPECT_EQ(*expiry_from_ttl(now, 604800.0), now + 604'800'000);
    EXPECT_EQ(*expiry_from_ttl(now, 0.0004), now);
    EXPECT_EQ(*expiry_from_ttl(now, 0.0005), now + 1);
    EXPECT_EQ(*expiry_from_ttl(now, 1.5), now + 1500);
    const ValidationError refused{"ttl", "must be between 0 and 604800 seconds"};
    // 604800.001 is a single millisecond over the bound. NaN compares false with everything, so a
    // check written as "too small or too large" would let it through.
    for (const double bad : {0.0, -1.0, 604800.001, std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        const auto result = expiry_from_ttl(now, bad);
        // ASSERT leaves the test here, so error() is not asked of a result that succeeded.
        ASSERT_FALSE(result.ok()) << bad;
        EXPECT_EQ(result.error(), refused) << bad;
    }
}

// The validators also work outside validate_activity: the caller's field name is passed through to
// the error, and an empty optional, false in a condition, means that the value is accepted.
TEST(ValidateParts, UsableAlone) {
    EXPECT_EQ(validate_id("actions.id", std::string(65, 'x'))->field, "actions.id");
    EXPECT_FALSE(validate_link_url("http://x"));
    // The byte 0xff can never occur in UTF-8, so this link is refused for its encoding and not for
    // its scheme.
    EXPECT_EQ(validate_link_url("https://bad\xff")->message, "invalid URL");
    EXPECT_FALSE(validate_image_uri("media.artwork", "data:image/gif;base64,R0lG"));
    // Six bytes, but three code points: one of four bytes and two of one.
    EXPECT_EQ(char_count(kFourByteChar + "ab"), 3u);
}

} // namespace
} // namespace pivra

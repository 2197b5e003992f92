/*
 * Reads JSON text into a tree of values by recursive descent over a single byte cursor. Each parse
 * step consumes its input, fills the value it was handed and returns false once an error has been
 * stored, so the first failure unwinds the whole recursion. Line and column are derived from the
 * cursor and the start of the current line, and are kept both in errors and around parsed values.
 * Strings take a fast path that checks eight bytes at a time, and numbers are sorted into
 * unsigned, signed or floating as they are read.
 */
#include "core/json/json_parser.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

namespace pivra {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the strict UTF-8 sequence that starts with a non-ASCII byte at
// `p`, or 0 when it is malformed: overlong forms, surrogates, anything above
// U+10FFFF and sequences cut short by `end`.
std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = *p;
    std::size_t need;
    // Bounds for the second byte, narrowed where the lead byte alone leaves bad forms open: e0 and
    // f0 raise the lower bound against overlong forms, ed lowers the upper one to 9f against
    // surrogates, and f4 lowers it to 8f to stay within U+10FFFF.
    unsigned char lo = 0x80, hi = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) need = 1;
    else if (c == 0xe0) { need = 2; lo = 0xa0; }
    else if (c == 0xed) { need = 2; hi = 0x9f; }
    else if (c >= 0xe1 && c <= 0xef) need = 2;
    else if (c == 0xf0) { need = 3; lo = 0x90; }
    else if (c >= 0xf1 && c <= 0xf3) need = 3;
    else if (c == 0xf4) { need = 3; hi = 0x8f; }
    else return 0;
    // The lead byte counts in end - p, so need + 1 bytes must be there. With two bytes left and
    // need = 2 the sequence is cut short.
    if (static_cast<std::size_t>(end - p) <= need) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    for (std::size_t k = 2; k <= need; ++k) {
        if ((p[k] & 0xc0) != 0x80) return 0;
    }
    return need + 1;
}

// Marks (high bit set) the bytes of `word` that end a plain run or need a
// closer look: '"', '\\', a control character or a non-ASCII byte. A borrow
// may also mark bytes that follow a marked one, never an earlier byte, so the
// lowest mark is exact.
std::uint64_t special_bytes(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t high_bits = 0x8080808080808080;
    // The xor turns a matching byte into 0, and subtracting 1 then sets its high bit: a quote
    // gives 0x22 ^ 0x22 - 1 = 0xff, while 'a' gives 0x43 - 1 = 0x42 and stays unmarked. A '#'
    // right after a quote gives 1 - 1 and then loses the borrow, so it is marked too.
    const std::uint64_t quote = (word ^ (ones * '"')) - ones;
    const std::uint64_t backslash = (word ^ (ones * '\\')) - ones;
    // Bytes below 0x20 wrap around, as 0x1f - 0x20 = 0xff does, while a space gives 0. Non-ASCII
    // bytes are caught by including the word itself in the result.
    const std::uint64_t control = word - ones * 0x20;
    return (quote | backslash | control | word) & high_bits;
}

// End of the run of plain string bytes starting at `p`: the first '"', '\\',
// control character or the end of the text. ASCII is checked 8 bytes at a
// time. Malformed UTF-8 does not end the run (the string is refused only once
// it is closed) but sets `bad_utf8`.
const unsigned char* scan_plain_run(const unsigned char* p, const unsigned char* end, bool& bad_utf8) {
    for (;;) {
        while (end - p >= 8) {
            std::uint64_t word;
            // Copying the bytes allows a load from an address that is not aligned to 8.
            std::memcpy(&word, p, sizeof word);
            if (const std::uint64_t marks = special_bytes(word)) {
                // On a little-endian machine the lowest mark belongs to the earliest byte: a mark
                // in byte 3 is bit 31, and 31 / 8 = 3. Elsewhere p stays put and the byte steps
                // below walk on to the special byte.
                if constexpr (std::endian::native == std::endian::little) p += std::countr_zero(marks) / 8;
                break;
            }
            p += 8;
        }
        // Reached with fewer than 8 bytes left or at a marked word. One character is handled here,
        // then the word loop is tried again.
        if (p == end) return p;
        const unsigned char c = *p;
        if (c == '"' || c == '\\' || c < 0x20) return p;
        if (c < 0x80) {
            ++p;
        } else if (const std::size_t length = utf8_sequence_length(p, end)) {
            p += length;
        } else {
            bad_utf8 = true;
            // Skipping just one byte lets a quote directly after a broken lead byte still close
            // the string.
            ++p;
        }
    }
}

// Encodes one code point as UTF-8. U+00E9 becomes 0xc0 | 3 and 0x80 | 0x29, that is c3 a9.
// Surrogate halves are not checked here; parse_escape joins or refuses them beforehand.
void append_code_point(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Single-use parser state over borrowed text, which must stay alive until run returns. A method
// returning false must have gone through fail or passed on a false from one that did, because run
// reads the stored error without checking for it.
class Parser {
public:
    Parser(std::string_view text, std::uint32_t limit) : s_(text.data()), n_(text.size()), remaining_depth_(limit) {}

    Result<JsonValue, JsonError> run() {
        JsonValue root;
        skip_blanks();
        if (!parse_value(root)) return std::move(*error_);
        skip_blanks();
        // The root value may end before the text does: "0x80" parses as 0 and the x is refused
        // here.
        if (i_ < n_) {
            fail(JsonErrorKind::syntax, "trailing characters", peek_position());
            return std::move(*error_);
        }
        return root;
    }

private:
    // Position after the bytes consumed so far.
    JsonPosition position() const { return at(i_); }
    // Position after the next byte (or at the end of the text).
    JsonPosition peek_position() const { return at(i_ < n_ ? i_ + 1 : n_); }
    JsonPosition at(std::size_t offset) const {
        // Columns count bytes, not characters, so a two-byte UTF-8 letter advances the column by
        // 2.
        return JsonPosition{line_, static_cast<std::uint32_t>(offset - line_start_)};
    }

    bool fail(JsonErrorKind kind, const char* message, JsonPosition where) {
        error_ = json_error(kind, message, where);
        return false;
    }

    void skip_blanks() {
        while (i_ < n_) {
            const char c = s_[i_];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i_;
            } else if (c == '\n') {
                // Line breaks are counted only here. That is enough because a raw line break
                // inside a string is refused as a control character, and no other token can
                // contain one.
                ++i_;
                ++line_;
                line_start_ = i_;
            } else {
                break;
            }
        }
    }

    bool parse_value(JsonValue& out) {
        if (i_ >= n_) return fail(JsonErrorKind::eof, "EOF while parsing a value", peek_position());
        // Callers skip blanks first, so begin is the offset of the value's own first byte, and end
        // is the offset just after its last.
        out.begin = position();
        bool ok;
        switch (s_[i_]) {
        case '"':
            ++i_;
            out.kind = JsonKind::string;
            ok = parse_string(out.string);
            break;
        case '-': case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9':
            ok = parse_number(out);
            break;
        case '[': ok = parse_array(out); break;
        case '{': ok = parse_object(out); break;
        case 't':
            out.kind = JsonKind::boolean;
            out.boolean = true;
            ok = parse_literal("true");
            break;
        case 'f':
            out.kind = JsonKind::boolean;
            ok = parse_literal("false");
            break;
        case 'n':
            // Neither null's kind nor false's boolean is assigned, so both rest on the defaults of
            // a newly made value. The callers pass the root, a new array item or a new member
            // value.
            ok = parse_literal("null");
            break;
        default:
            return fail(JsonErrorKind::syntax, "expected value", peek_position());
        }
        out.end = position();
        return ok;
    }

    bool parse_literal(const char* word) {
        // The switch in parse_value has already matched the first letter. A wrong later letter is
        // consumed before the error is built, which puts the column on that letter.
        ++i_;
        for (const char* p = word + 1; *p != '\0'; ++p) {
            if (i_ >= n_) return fail(JsonErrorKind::eof, "EOF while parsing a value", position());
            if (s_[i_++] != *p) return fail(JsonErrorKind::syntax, "expected ident", position());
        }
        return true;
    }

    // A malformed UTF-8 byte is reported at the closing quote, after any other
    // fault in the string: validating the raw runs one by one is the same as
    // validating the decoded string, since escapes only add whole characters.
    bool parse_string(std::string& out) {
        const auto* text = reinterpret_cast<const unsigned char*>(s_);
        bool bad_utf8 = false;
        for (;;) {
            // The cursor stands after the opening quote, for keys and values alike. Each round
            // copies one plain run and then handles the byte that stopped it.
            const std::size_t start = i_;
            i_ = static_cast<std::size_t>(scan_plain_run(text + start, text + n_, bad_utf8) - text);
            out.append(s_ + start, i_ - start);
            if (i_ >= n_) return fail(JsonErrorKind::eof, "EOF while parsing a string", position());
            const char c = s_[i_++];
            if (c == '"') break;
            // The scan stops within the text only at a quote, a backslash or a control character,
            // so what remains here is a control character.
            if (c != '\\') {
                return fail(JsonErrorKind::syntax, "control character (\\u0000-\\u001F) found while parsing a string",
                            position());
            }
            if (!parse_escape(out)) return false;
        }
        if (bad_utf8) return fail(JsonErrorKind::syntax, "invalid unicode code point", position());
        return true;
    }

    std::optional<std::uint32_t> hex4() {
        // Fewer than four bytes left counts as a cut-off string whatever they are, and the cursor
        // moves to the end so that the error points there.
        if (n_ - i_ < 4) {
            i_ = n_;
            fail(JsonErrorKind::eof, "EOF while parsing a string", position());
            return std::nullopt;
        }
        std::uint32_t value = 0;
        bool good = true;
        for (int k = 0; k < 4; ++k) {
            const int h = hex_value(s_[i_ + static_cast<std::size_t>(k)]);
            good &= h >= 0;
            value = value * 16 + static_cast<std::uint32_t>(h < 0 ? 0 : h);
        }
        i_ += 4;
        if (!good) {
            fail(JsonErrorKind::syntax, "invalid escape", position());
            return std::nullopt;
        }
        return value;
    }

    bool parse_escape(std::string& out) {
        if (i_ >= n_) return fail(JsonErrorKind::eof, "EOF while parsing a string", position());
        switch (s_[i_++]) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return fail(JsonErrorKind::syntax, "invalid escape", position());
        }
        const auto first = hex4();
        if (!first) return false;
        // A low half cannot come first. With that range refused, anything outside d800 to dbff
        // below is a complete character.
        if (*first >= 0xdc00 && *first <= 0xdfff) {
            return fail(JsonErrorKind::syntax, "lone leading surrogate in hex escape", position());
        }
        if (*first < 0xd800 || *first > 0xdbff) {
            append_code_point(out, *first);
            return true;
        }
        for (const char expected : {'\\', 'u'}) {
            if (i_ >= n_) return fail(JsonErrorKind::eof, "EOF while parsing a string", position());
            if (s_[i_++] != expected) return fail(JsonErrorKind::syntax, "unexpected end of hex escape", position());
        }
        const auto second = hex4();
        if (!second) return false;
        if (*second < 0xdc00 || *second > 0xdfff) {
            return fail(JsonErrorKind::syntax, "lone leading surrogate in hex escape", position());
        }
        append_code_point(out, 0x10000 + ((*first - 0xd800) << 10) + (*second - 0xdc00));
        return true;
    }

    // Checks the JSON number grammar while adding up the integer part, then picks the kind. Plain
    // integers are finished from that sum; everything else is converted again from the text.
    bool parse_number(JsonValue& out) {
        const std::size_t start = i_;
        const bool negative = s_[i_] == '-';
        if (negative) ++i_;
        if (i_ >= n_) return fail(JsonErrorKind::eof, "EOF while parsing a value", position());
        std::uint64_t magnitude = 0;
        bool overflow = false;
        // A leading zero must stand alone, so "00" fails while "0.5" and "0" go on.
        if (s_[i_] == '0') {
            ++i_;
            if (i_ < n_ && is_digit(s_[i_])) return fail(JsonErrorKind::syntax, "invalid number", peek_position());
        } else if (is_digit(s_[i_])) {
            while (i_ < n_ && is_digit(s_[i_])) {
                const auto digit = static_cast<std::uint64_t>(s_[i_] - '0');
                // Tests before multiplying. After 1844674407370955161, a digit 5 still fits and
                // reaches 2^64 - 1, while a digit 6 lowers the bound to ...160 and sets the flag.
                // The sum may wrap afterwards, but it is no longer used.
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
                magnitude = magnitude * 10 + digit;
                ++i_;
            }
        } else {
            ++i_;
            return fail(JsonErrorKind::syntax, "invalid number", position());
        }

        bool is_float = false;
        if (i_ < n_ && s_[i_] == '.') {
            is_float = true;
            ++i_;
            if (i_ >= n_) return fail(JsonErrorKind::eof, "EOF while parsing a value", peek_position());
            if (!is_digit(s_[i_])) return fail(JsonErrorKind::syntax, "invalid number", peek_position());
            while (i_ < n_ && is_digit(s_[i_])) ++i_;
        }
        if (i_ < n_ && (s_[i_] == 'e' || s_[i_] == 'E')) {
            is_float = true;
            ++i_;
            if (i_ < n_ && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (i_ >= n_) return fail(JsonErrorKind::eof, "EOF while parsing a value", position());
            if (!is_digit(s_[i_++])) return fail(JsonErrorKind::syntax, "invalid number", position());
            while (i_ < n_ && is_digit(s_[i_])) ++i_;
        }

        if (!is_float && !overflow) {
            if (!negative) {
                out.kind = JsonKind::unsigned_integer;
                out.unsigned_integer = magnitude;
                return true;
            }
            // Zero is left out so that "-0" becomes a floating value and keeps its sign. Integers
            // below -2^63 also fall through to floating.
            if (magnitude != 0 && magnitude <= (std::uint64_t{1} << 63)) {
                out.kind = JsonKind::signed_integer;
                // 2^63 has no positive int64 counterpart to negate, so the minimum is given
                // directly.
                out.signed_integer = magnitude == (std::uint64_t{1} << 63)
                    ? std::numeric_limits<std::int64_t>::min()
                    : -static_cast<std::int64_t>(magnitude);
                return true;
            }
        }
        out.kind = JsonKind::floating;
        return parse_double(start, out.floating);
    }

    bool parse_double(std::size_t start, double& out) {
        const char* first = s_ + start;
        const char* last = s_ + i_;
        // Converts the whole token including its minus sign, independent of the locale.
        const auto result = std::from_chars(first, last, out);
        // from_chars leaves the output unchanged when out of range and uses the same code for both
        // directions. Overflow is an error, while underflow becomes a zero with the sign of the
        // text, so "-1e-400" reads as -0.0.
        if (result.ec == std::errc::result_out_of_range) {
            if (magnitude_is_large(first, last)) return fail(JsonErrorKind::syntax, "number out of range", position());
            out = *first == '-' ? -0.0 : 0.0;
        } else if (result.ec != std::errc()) {
            return fail(JsonErrorKind::syntax, "invalid number", position());
        }
        return true;
    }

    // Whether an out-of-range number overflowed (rather than underflowed).
    static bool magnitude_is_large(const char* p, const char* end) {
        if (*p == '-') ++p;
        // The result compares the decimal place of the first significant digit with zero. "1e400"
        // gives 1 - 0 + 400 = 401, an overflow; "0.001e-400" gives 1 - 3 - 400 = -402, an
        // underflow.
        long long digits_before_point = 0;
        long long leading_zeros = 0;  // zeros before the first significant digit
        bool seen_significant = false;
        bool after_point = false;
        for (; p < end && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') { after_point = true; continue; }
            if (!after_point) ++digits_before_point;
            if (!seen_significant) {
                if (*p == '0') { ++leading_zeros; continue; }
                seen_significant = true;
            }
        }
        long long exponent = 0;
        if (p < end) {
            ++p;
            bool negative = false;
            if (*p == '+' || *p == '-') negative = *p++ == '-';
            // The exponent stops growing once it exceeds 100000, so a very long run of digits
            // cannot overflow it.
            for (; p < end; ++p) exponent = exponent > 100000 ? exponent : exponent * 10 + (*p - '0');
            if (negative) exponent = -exponent;
        }
        return digits_before_point - leading_zeros + exponent > 0;
    }

    bool enter_container() {
        // The bracket is not consumed yet, so the error column comes from peeking past it. A level
        // is given back only when a container closes; after a failure the parse is over and the
        // count no longer matters.
        if (--remaining_depth_ <= 0) return fail(JsonErrorKind::syntax, "recursion limit exceeded", peek_position());
        ++i_;
        return true;
    }

    bool parse_array(JsonValue& out) {
        out.kind = JsonKind::array;
        if (!enter_container()) return false;
        skip_blanks();
        if (i_ >= n_) return fail(JsonErrorKind::eof, "EOF while parsing a list", peek_position());
        if (s_[i_] == ']') {
            ++i_;
            ++remaining_depth_;
            return true;
        }
        for (;;) {
            // The item is parsed in place. Nested calls add only to their own containers, so the
            // reference stays valid until the next item is appended.
            if (!parse_value(out.items.emplace_back())) return false;
            skip_blanks();
            if (i_ >= n_) return fail(JsonErrorKind::eof, "EOF while parsing a list", peek_position());
            const char c = s_[i_];
            if (c == ']') {
                ++i_;
                break;
            }
            if (c != ',') return fail(JsonErrorKind::syntax, "expected `,` or `]`", peek_position());
            ++i_;
            skip_blanks();
            if (i_ >= n_) return fail(JsonErrorKind::eof, "EOF while parsing a value", peek_position());
            // Checked here because parse_value would report the bracket as "expected value"
            // instead.
            if (s_[i_] == ']') return fail(JsonErrorKind::syntax, "trailing comma", peek_position());
        }
        ++remaining_depth_;
        return true;
    }

    bool parse_object(JsonValue& out) {
        out.kind = JsonKind::object;
        if (!enter_container()) return false;
        skip_blanks();
        if (i_ >= n_) return fail(JsonErrorKind::eof, "EOF while parsing an object", peek_position());
        if (s_[i_] == '}') {
            ++i_;
            ++remaining_depth_;
            return true;
        }
        for (;;) {
            // The cursor is always inside the text at this point: the end is checked before the
            // loop and again after each comma.
            if (s_[i_] != '"') return fail(JsonErrorKind::syntax, "key must be a string", peek_position());
            ++i_;
            // Repeated keys each get their own member, in text order; choosing between them is
            // left to whoever reads the tree.
            JsonMember& member = out.members.emplace_back();
            if (!parse_string(member.key)) return false;
            skip_blanks();
            // Taken after the blanks, so key_end is the place where the colon is expected, not the
            // closing quote.
            member.key_end = position();
            if (i_ >= n_) return fail(JsonErrorKind::eof, "EOF while parsing an object", peek_position());
            if (s_[i_] != ':') return fail(JsonErrorKind::syntax, "expected `:`", peek_position());
            ++i_;
            skip_blanks();
            // Text ending after the colon needs no check here, since parse_value reports it as a
            // missing value.
            if (!parse_value(member.value)) return false;
            skip_blanks();
            if (i_ >= n_) return fail(JsonErrorKind::eof, "EOF while parsing an object", peek_position());
            const char c = s_[i_];
            if (c == '}') {
                ++i_;
                break;
            }
            if (c != ',') return fail(JsonErrorKind::syntax, "expected `,` or `}`", peek_position());
            ++i_;
            skip_blanks();
            if (i_ >= n_) return fail(JsonErrorKind::eof, "EOF while parsing a value", peek_position());
            if (s_[i_] == '}') return fail(JsonErrorKind::syntax, "trailing comma", peek_position());
        }
        ++remaining_depth_;
        return true;
    }

    const char* s_;
    std::size_t n_;
    std::size_t i_ = 0;
    std::uint32_t line_ = 1;
    std::size_t line_start_ = 0;
    // Signed and wider than the limit, so a limit of 0 drops to -1 and is refused instead of
    // wrapping around.
    std::int64_t remaining_depth_;
    std::optional<JsonError> error_;
};

} // namespace

Result<JsonValue, JsonError> parse_json(std::string_view text, const JsonParseOptions& options) {
    return Parser(text, options.recursion_limit).run();
}

} // namespace pivra

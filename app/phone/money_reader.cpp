/*
 * Turns a payment app's notification or a bank's SMS into a reading of who sent it, what kind of
 * movement it was, how many paise, who the other party is and which account or card it names, or
 * into nothing when the text does not qualify. classify_money_notification runs the steps: the
 * early ones mostly discard messages, the later ones fill the reading. Searches run on a
 * lower-cased copy of the body, and offsets found there cut names out of the original, so the two
 * must match byte for byte.
 */
#include "app/phone/money_reader.h"

#include <algorithm>
#include <cstdint>
#include <array>
#include <utility>
#include <vector>

#include "core/text/find_text.h"
#include "core/text/unicode.h"
#include "core/text/words.h"

namespace pivra {
namespace {

using Words = std::initializer_list<std::string_view>;

constexpr std::string_view kMiddleDots = "\xC2\xB7\xC2\xB7";
constexpr std::string_view kRupeeSign = "\xE2\x82\xB9";

struct Named {
  std::string_view pattern;
  std::string_view name;
};

// Patterns are lower case because they are compared with lowered text. The first entry that
// matches wins, whatever its place in the text, so the order matters when a text names two of
// them.
constexpr std::array<Named, 35> kPaymentApps = {{
    {"google pay", "Google Pay"},   {"gpay", "Google Pay"},           {"phonepe", "PhonePe"},
    {"paytm", "Paytm"},             {"bhim", "BHIM"},                 {"amazon pay", "Amazon Pay"},
    {"cred", "CRED"},               {"mobikwik", "MobiKwik"},         {"freecharge", "Freecharge"},
    {"navi", "Navi"},               {"jupiter", "Jupiter"},           {"yono", "SBI"},
    {"sbi", "SBI"},                 {"state bank", "SBI"},            {"hdfc", "HDFC Bank"},
    {"payzapp", "HDFC Bank"},       {"icici", "ICICI Bank"},          {"imobile", "ICICI Bank"},
    {"axis", "Axis Bank"},          {"kotak", "Kotak Bank"},          {"pnb", "PNB"},
    {"punjab national", "PNB"},     {"bob world", "Bank of Baroda"},  {"bank of baroda", "Bank of Baroda"},
    {"canara", "Canara Bank"},      {"union bank", "Union Bank"},     {"idfc", "IDFC FIRST Bank"},
    {"indusind", "IndusInd Bank"},  {"yes bank", "Yes Bank"},         {"federal bank", "Federal Bank"},
    {"fedmobile", "Federal Bank"},  {"au bank", "AU Bank"},           {"rbl", "RBL Bank"},
    {"indian bank", "Indian Bank"}, {"bank of india", "Bank of India"},
}};

// Patterns are upper case and may sit anywhere in the six-character code: HDFCBK contains HDFC.
// The first match in table order wins here too.
constexpr std::array<Named, 29> kSenderCodes = {{
    {"HDFC", "HDFC Bank"},      {"SBI", "SBI"},           {"ICICI", "ICICI Bank"},       {"AXIS", "Axis Bank"},
    {"KOTAK", "Kotak Bank"},    {"PNB", "PNB"},           {"BOB", "Bank of Baroda"},     {"BARODA", "Bank of Baroda"},
    {"CANBNK", "Canara Bank"},  {"CANARA", "Canara Bank"}, {"UNION", "Union Bank"},      {"UBOI", "Union Bank"},
    {"IDFC", "IDFC FIRST Bank"}, {"INDUS", "IndusInd Bank"}, {"YESB", "Yes Bank"},       {"FEDBNK", "Federal Bank"},
    {"AUBANK", "AU Bank"},      {"RBL", "RBL Bank"},      {"INDBNK", "Indian Bank"},     {"BOI", "Bank of India"},
    {"CENTBK", "Central Bank"}, {"IOB", "Indian Overseas Bank"}, {"UCO", "UCO Bank"},    {"PAYTM", "Paytm"},
    {"PHONPE", "PhonePe"},      {"PHNPE", "PhonePe"},     {"GPAY", "Google Pay"},        {"AMZPAY", "Amazon Pay"},
    {"CRED", "CRED"},
}};

struct Direction {
  std::string_view word;
  MoneyKind kind;
};

// Entries may overlap, as "paid you" and "paid" do with opposite meanings; earliest_direction
// settles that by position and length, so the order of the rows does not matter.
constexpr std::array<Direction, 18> kDirections = {{
    {"paid you", MoneyKind::received},    {"sent you", MoneyKind::received},  {"paid your request", MoneyKind::received},
    {"received", MoneyKind::received},    {"recd", MoneyKind::received},      {"rcvd", MoneyKind::received},
    {"you got", MoneyKind::received},     {"credited", MoneyKind::credited},  {"credit alert", MoneyKind::credited},
    {"deposited", MoneyKind::credited},   {"paid", MoneyKind::paid},          {"sent", MoneyKind::paid},
    {"spent", MoneyKind::paid},           {"debited", MoneyKind::debited},    {"debit alert", MoneyKind::debited},
    {"withdrawn", MoneyKind::debited},    {"deducted", MoneyKind::debited},   {"transferred", MoneyKind::debited},
}};

// Weaker wording, consulted only when kDirections finds nothing, so "payment of rs 500 received"
// is still read as received.
constexpr std::array<Direction, 6> kFallbackDirections = {{
    {"payment of", MoneyKind::paid}, {"payment to", MoneyKind::paid}, {"autopay of", MoneyKind::paid},
    {"purchase", MoneyKind::paid},   {"used for", MoneyKind::paid},   {"txn of", MoneyKind::debited},
}};

// A Words value does not own its strings. The declaration of a named list keeps its elements alive
// as long as the list, so these last for the whole program; a function must not return a Words
// made from a braced list.
const Words kNeverShare = {"never share", "do not share", "don't share", "dont share",
                               "not share",   "never ask",    "won't ask",   "will never"};
// Looked for as whole words, one sentence at a time; a sentence that also holds a kNeverShare
// phrase is passed over.
const Words kCodeTerms = {"otp",          "one time password", "one-time password", "verification code",
                              "passcode",     "security code",     "is your code",      "code is"};
const Words kPromotionPhrases = {"pre-approved", "preapproved",   "pre approved",  "apply now",
                                     "t&c",          "limited period", "limited time", "hurry",
                                     "lottery",      "jackpot",        "you've won",   "you have won",
                                     "congratulations", "instant loan", "personal loan", "get a loan"};
const Words kRefundWords = {"refund", "refunded", "reversed", "reversal", "credited back"};
// A promise of a refund is not a refund; any of these phrases anywhere in the body cancels the
// match of kRefundWords.
const Words kFutureRefund = {"will be refunded", "will be reversed", "will be credited back", "would be refunded",
                                 "refund will",      "will be refund",   "will get"};
const Words kCreditWords = {"credited", "received", "added to", "has been added", "deposited"};
// Used only to reject cashback claims. Entries are matched as plain text, so the blank at the end
// of "get " and "flat " is part of the pattern.
const Words kPromotionWords = {"get ", "win",     "won",   "earn",  "upto",     "up to",
                                   "scratch", "claim", "unlock", "chance", "assured", "flat "};
// Movements that have not happened yet. They stop a cashback reading and one taken from a
// direction word, but not a refund or a failure, which are decided before the second test.
const Words kPendingWords = {"will be debited", "will be deducted", "will be charged", "will be paid",
                                 "will be credited", "is due",          "due on",          "due date",
                                 "due by",          "amount due",       "amt due",         "reminder",
                                 "scheduled",       "upcoming",         "pending",         "processing",
                                 "in process",      "under process",    "awaiting"};
const Words kFailureWords = {"failed",       "declined",    "unsuccessful", "not successful",
                                 "could not be", "couldn't be", "was rejected", "has been rejected"};
// Searched only in the clause around the amount, so an advertisement in another sentence does not
// discard a real payment.
const Words kRewardWords = {"cashback", "cash back", "reward", "offer", "discount", "% off", "coupon",
                                "voucher",  "scratch card", "upto", "up to", "win ",   "earn "};
const Words kGenericTitleWords = {"payment", "money",  "transaction", "alert", "update",
                                      "success", "upi",    "bank",        "refund", "received",
                                      "paid",    "credit", "debit",       "wallet", "reminder"};
// Compared with the first word of a name only: "Your bank" is refused, while "Asha Bank" is not.
const Words kRefusedNameWords = {"a/c", "ac",     "acct", "account", "bank", "mobile", "upi",  "ref",  "you",
                                     "me",  "us",     "wallet", "neft",  "imps", "rtgs",   "transfer", "your"};
// Meeting one of these before a name has ended makes parse_counterparty give up altogether,
// whereas a word from kStopWords only ends the name and keeps what was gathered.
const Words kAccountWords = {"a/c", "ac", "acct", "account", "wallet"};
const Words kStopWords = {"on",       "via",   "using",  "for",     "in",          "ref",        "refno",
                              "upi",      "is",    "was",    "has",     "have",        "had",        "successfully",
                              "successful", "done", "completed", "failed", "declined", "with",       "from",
                              "to",       "at",    "by",     "and",     "of",          "avl",        "bal",
                              "not",      "info",  "txn",    "credited", "debited",    "received",   "sent",
                              "paid",     "towards", "through", "dated", "date",       "due",        "rs",
                              "inr"};
// Codes of other currencies: an amount they follow is not in rupees.
const Words kOtherCurrencies = {"usd", "eur", "gbp", "jpy", "aud", "cad", "chf", "cny", "sgd", "aed", "hkd",
                                    "nzd", "sek", "nok", "dkk", "zar", "sar", "qar", "kwd", "bhd", "omr", "myr",
                                    "thb", "idr", "php", "krw", "rub", "try", "brl", "mxn", "lkr", "npr", "bdt",
                                    "pkr", "$",   "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5"};

bool contains(std::string_view text, std::string_view word) { return contains_text(text, word); }

// Plain substring search, so an entry also matches inside a longer word; use contains_whole_word
// where that would mislead.
bool contains_any(std::string_view text, Words words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return contains(text, w); });
}

bool is_one_of(std::string_view text, Words words) {
  return std::find(words.begin(), words.end(), text) != words.end();
}

bool contains_whole_word(std::string_view text, Words words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return find_whole_word(text, w).has_value(); });
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The code point that starts at `pos` (U+FFFD for a broken sequence).
char32_t code_point_at(std::string_view text, std::size_t pos) {
  // Takes the byte at pos and up to three continuation bytes after it, the longest sequence UTF-8
  // allows. The caller must ensure that pos lies inside the text.
  std::size_t end = pos + 1;
  while (end < text.size() && end - pos < 4 && is_continuation(text[end])) ++end;
  const auto decoded = decode_utf8(text.substr(pos, end - pos));
  return decoded && decoded->size() == 1 ? (*decoded)[0] : U'\uFFFD';
}

// The start of the code point that ends right before `pos`.
std::size_t previous_start(std::string_view text, std::size_t pos) {
  // Needs pos above zero, or the subtraction would wrap; both callers test that first.
  std::size_t start = pos - 1;
  while (start > 0 && pos - start < 4 && is_continuation(text[start])) --start;
  return start;
}

// False at the very start of the text, so the start counts as a word boundary; alnum_at does the
// same for the end.
bool alnum_before(std::string_view text, std::size_t pos) {
  return pos > 0 && is_alphanumeric(code_point_at(text, previous_start(text, pos)));
}
bool alnum_at(std::string_view text, std::size_t pos) {
  return pos < text.size() && is_alphanumeric(code_point_at(text, pos));
}

std::string join_words(const std::vector<std::string_view>& words) {
  std::string out;
  for (std::string_view w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Sets length only when it returns true. The no-break space takes two bytes in UTF-8, which is why
// callers advance by length and not by one. A line feed is not a blank here.
bool is_blank_char(std::string_view text, std::size_t pos, std::size_t& length) {
  if (text[pos] == ' ' || text[pos] == '\t') {
    length = 1;
    return true;
  }
  if (text.substr(pos, 2) == "\xC2\xA0") {
    length = 2;
    return true;
  }
  return false;
}

std::size_t skip_blanks(std::string_view text, std::size_t pos) {
  std::size_t length = 0;
  while (pos < text.size() && is_blank_char(text, pos, length)) pos += length;
  return pos;
}

// Where the digits that parse_amount_number reads end.
std::size_t amount_number_end(std::string_view text) {
  // Has to accept the same digits and commas as parse_amount_number, or the currency check would
  // look at the wrong place. For "1,500.50 usd" it returns 8, the offset of the blank. Decimals
  // are skipped to their end, although the parser uses only two.
  std::size_t i = 0;
  while (i < text.size()) {
    if (is_ascii_digit(text[i])) {
      ++i;
    } else if (text[i] == ',' && i > 0 && i + 1 < text.size() && is_ascii_digit(text[i + 1])) {
      ++i;
    } else {
      break;
    }
  }
  if (i + 1 < text.size() && text[i] == '.' && is_ascii_digit(text[i + 1])) {
    ++i;
    while (i < text.size() && is_ascii_digit(text[i])) ++i;
  }
  return i;
}

// "20.00 USD": the number is in another currency.
bool followed_by_other_currency(std::string_view after_number) {
  const std::size_t start = skip_blanks(after_number, 0);
  const std::string_view rest = after_number.substr(start);
  for (std::string_view code : kOtherCurrencies) {
    if (!rest.starts_with(code)) continue;
    // A sign such as "$" counts at once, but a letter code must end there: "20 usd" matches and
    // "20 usdx" does not.
    if (!is_ascii_letter(code[0])) return true;
    if (!alnum_at(rest, code.size())) return true;
  }
  return false;
}

// The balance figure test: the text of the clause right before a marker.
bool reads_as_balance(std::string_view text, std::size_t marker) {
  // Steps back at most 40 code points, by whole code points so that the cut never lands inside
  // one, then keeps only what follows the last clause end. In "debited rs 500. avl bal rs 2,000"
  // the second marker is preceded by " avl bal " and is skipped as a balance, while the first sees
  // only "debited ".
  std::size_t start = marker;
  for (int i = 0; i < 40 && start > 0; ++i) start = previous_start(text, start);
  std::string_view before = text.substr(start, marker - start);
  std::size_t cut = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const char c = before[i];
    if (c == ';' || c == '\n' || c == '!') cut = i + 1;
    // A full stop ends the clause only when a blank follows, so the one in "avl.bal" does not hide
    // the first word.
    if (c == '.' && i + 1 < before.size()) {
      std::size_t length = 0;
      if (is_blank_char(before, i + 1, length)) cut = i + 1;
    }
  }
  before = before.substr(cut);
  return contains(before, "bal") || contains(before, "limit") || contains(before, "avl");
}

bool is_clause_end(char c) { return c == '\n' || c == '!' || c == ';' || c == '|'; }

// Returns the stretch of text around an amount, bounded by clause ends and by ". ". For "paid rs
// 500 to asha. earn points" with the position at "rs" it gives "paid rs 500 to asha", which keeps
// the advertisement out of the reward test.
std::string_view amount_clause(std::string_view text, std::size_t position) {
  position = std::min(position, text.size());
  std::size_t start = 0;
  for (std::size_t i = position; i > 0; --i) {
    if (is_clause_end(text[i - 1])) {
      start = i;
      break;
    }
  }
  // Position zero has nothing before it, and subtracting one would wrap to the largest value.
  const std::size_t sentence = position == 0 ? std::string_view::npos : text.rfind(". ", position - 1);
  // The sentence start replaces the clause start only when it is nearer to the amount and does not
  // lie beyond it.
  if (sentence != std::string_view::npos && sentence + 2 > start && sentence + 2 <= position) start = sentence + 2;
  std::size_t end = text.size();
  for (std::size_t i = position; i < text.size(); ++i) {
    if (is_clause_end(text[i])) {
      end = i;
      break;
    }
  }
  const std::size_t next_sentence = find_text(text, ". ", position);
  if (next_sentence != std::string_view::npos && next_sentence < end) end = next_sentence;
  return text.substr(start, end - start);
}

// A template because the two direction tables have different lengths and so different types.
template <class Table>
std::optional<MoneyKind> earliest_direction(std::string_view text, const Table& table) {
  std::optional<std::pair<std::size_t, Direction>> best;
  for (const Direction& entry : table) {
    const auto at = find_whole_word(text, entry.word);
    if (!at) continue;
    // The earliest phrase decides, and at the same place the longer one. In "asha paid you rs 500"
    // both "paid you" and "paid" start at byte 5; the longer makes it received instead of paid. In
    // "a/c debited; asha credited" the earlier word makes it debited.
    if (!best || *at < best->first || (*at == best->first && entry.word.size() > best->second.word.size()))
      best = std::pair{*at, entry};
  }
  if (!best) return std::nullopt;
  return best->second.kind;
}

std::optional<MoneyKind> direction_kind(std::string_view text) {
  if (auto kind = earliest_direction(text, kDirections)) return kind;
  return earliest_direction(text, kFallbackDirections);
}

bool is_vpa_part(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '.' || c == '-' || c == '_';
  });
}

// The prefix must be given in lower case, since only the text is lowered. Text without the prefix
// comes back unchanged, which callers detect by its size.
std::string_view strip_prefix_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() >= prefix.size() && ascii_lower(text.substr(0, prefix.size())) == prefix)
    return text.substr(prefix.size());
  return text;
}

// Drops white space at the start only (the end may be long and is not needed).
std::string_view trim_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Moves over a whole code point at a time, because white space outside ASCII takes several
    // bytes.
    std::size_t next = i + 1;
    while (next < text.size() && is_continuation(text[next])) ++next;
    if (!is_white_space(code_point_at(text, i))) break;
    i = next;
  }
  return text.substr(i);
}

// An account or card tail right after a marker: "··1234".
std::optional<std::string> tail_after(std::string_view lower_body, std::size_t after_marker) {
  // Looks at up to three words, so filler may stand before the number: after "a/c" in "a/c no.
  // xx1234" the word "no" is passed and "xx1234" gives the tail 1234 behind two dots. A word that
  // is neither filler nor a masked number ends the search, so a later unrelated number is not
  // taken.
  const std::vector<std::string_view> words = split_at_white_space(lower_body.substr(after_marker), 3);
  for (std::size_t n = 0; n < words.size() && n < 3; ++n) {
    std::string_view word = words[n];
    while (!word.empty() && (word.back() == '.' || word.back() == ',' || word.back() == ';' || word.back() == ':' ||
                             word.back() == ')'))
      word.remove_suffix(1);
    bool masked = !word.empty();
    for (std::size_t i = 0; i < word.size() && masked;) {
      // The bullet used for masking is three bytes long and must be consumed whole before the
      // single-byte tests.
      if (word.substr(i, 3) == "\xE2\x80\xA2") {
        i += 3;
        continue;
      }
      const char c = word[i];
      masked = is_ascii_digit(c) || c == 'x' || c == '*' || c == '#' || c == '-' || c == '.';
      ++i;
    }
    std::size_t run = 0;
    while (run < word.size() && is_ascii_digit(word[word.size() - 1 - run])) ++run;
    // At least three digits must close the word, and at most the last four are kept, so a full
    // account number never reaches the reading through here.
    if (masked && run >= 3) {
      const std::string_view digits = word.substr(word.size() - std::min<std::size_t>(run, 4));
      return std::string(kMiddleDots) + std::string(digits);
    }
    if (!is_one_of(word, {"no", "no.", "no:", "with", "ending", "number"})) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> account_tail(std::string_view lower_body) {
  // The markers are tried in this order over the whole body, so an "a/c" with a usable tail beats
  // a card that is mentioned earlier. An occurrence without a tail is passed over for the next
  // one.
  for (std::string_view marker : {"a/c", "acct", "account", "card"}) {
    for (std::size_t at = find_text(lower_body, marker); at != std::string_view::npos; at = find_text(lower_body, marker, at + 1))
      if (auto tail = tail_after(lower_body, at + marker.size())) return tail;
  }
  // "ac" needs word boundaries, or it would match inside words such as "each".
  for (auto at = find_whole_word(lower_body, "ac"); at; at = find_whole_word(lower_body, "ac", *at + 1))
    if (auto tail = tail_after(lower_body, *at + 2)) return tail;
  return std::nullopt;
}

// "Asha has paid you ₹500": the words before the phrase in its sentence.
std::optional<std::string> name_before(std::string_view body, std::size_t phrase) {
  // Goes back to the end of the previous sentence or label, so a heading like "Update:" stays out
  // of the name.
  std::size_t start = 0;
  for (std::size_t i = phrase; i > 0; --i) {
    const char c = body[i - 1];
    if (c == '.' || c == '!' || c == ':' || c == ';' || c == '\n') {
      start = i;
      break;
    }
  }
  std::vector<std::string_view> words = split_at_white_space(body.substr(start, phrase - start));
  while (!words.empty() && is_one_of(ascii_lower(words.back()), {"has", "have", "just"})) words.pop_back();
  // More than four words is taken for a phrase instead of a name. An amount or a digit among them
  // is refused as well, as in "₹500 paid you".
  if (words.empty() || words.size() > 4) return std::nullopt;
  for (std::string_view w : words)
    if (contains(w, kRupeeSign) || std::any_of(w.begin(), w.end(), is_ascii_digit)) return std::nullopt;
  return clean_party_name(join_words(words));
}

bool is_money_in(MoneyKind kind) { return !is_money_out(kind); }

// Tries the most explicit wording first and returns the first usable name: "X paid you", a UPI
// reference, the name before "credited", and last the words after from or to. Each attempt
// searches the lowered body and cuts from the original, which keeps the name's capitals.
std::optional<std::string> find_counterparty(std::string_view body, std::string_view body_l, MoneyKind kind) {
  for (std::string_view phrase : {"paid you", "sent you", "paid your request"})
    if (auto at = find_whole_word(body_l, phrase))
      if (auto name = name_before(body, *at)) return name;

  for (std::string_view reference : {"upi/p2m/", "upi/p2a/", "upi/cr/", "upi/dr/"}) {
    const std::size_t at = find_text(body_l, reference);
    if (at == std::string_view::npos) continue;
    // The field after the prefix is skipped and the next one is the name:
    // "UPI/P2A/123456/ASHA/..." gives "ASHA".
    const std::size_t slash = body_l.find('/', at + reference.size());
    if (slash == std::string_view::npos) continue;
    const std::size_t from = slash + 1;
    // A missing character is reported as npos, the largest value, so the minimum picks whichever
    // end exists; with neither, the name runs to the end of the body.
    const std::size_t to = std::min(body_l.find('/', from), body_l.find('\n', from));
    if (auto name = parse_counterparty(body.substr(from, to == std::string_view::npos ? body.size() - from : to - from)))
      return name;
  }

  // A debit message may name the receiver as the one credited: "a/c xx1234 debited for rs 500;
  // ASHA credited" gives "ASHA".
  if (kind == MoneyKind::paid || kind == MoneyKind::debited) {
    // Carried over from one "credited" to the next, so the body is scanned for separators only
    // once however often the word occurs.
    std::size_t scanned = 0;
    std::optional<std::size_t> separator;  // the last ';' or line feed before `scanned`
    for (auto at = find_whole_word(body_l, "credited"); at; at = find_whole_word(body_l, "credited", *at + 1)) {
      for (; scanned < *at; ++scanned)
        if (body_l[scanned] == ';' || body_l[scanned] == '\n') separator = scanned;
      if (!separator) continue;
      const std::string_view between = trim_white_space(body.substr(*separator + 1, *at - *separator - 1));
      // Six words or more between the separator and "credited" make a sentence, not a name.
      if (between.empty() || split_at_white_space(between, 6).size() >= 6) continue;
      if (auto name = clean_party_name(between)) return name;
    }
  }

  static const Words kInMarkers = {"from", "by"};
  static const Words kOutMarkers = {"to", "at", "towards"};
  const Words& markers = is_money_in(kind) ? kInMarkers : kOutMarkers;
  std::vector<std::pair<std::size_t, std::size_t>> found;  // position, end
  for (std::string_view marker : markers)
    for (auto at = find_whole_word(body_l, marker); at; at = find_whole_word(body_l, marker, *at + 1))
      found.emplace_back(*at, *at + marker.size());
  // Matches were gathered marker by marker; sorting puts them in reading order. In "credited by rs
  // 500 from asha" the "by" comes first but yields nothing, since "rs" is a stop word, and "from"
  // then gives "asha".
  std::sort(found.begin(), found.end());
  for (const auto& [at, end] : found)
    if (auto name = parse_counterparty(body.substr(end))) return name;
  return std::nullopt;
}

// Last resort for an app whose notification title is simply the sender's name. Titles with an
// amount, a digit, a generic word, a payment app's name or more than four words are refused, as is
// one that repeats the application's name.
std::optional<std::string> title_as_sender(std::string_view title, std::string_view title_l, std::string_view app_l) {
  const std::string_view trimmed = trim_white_space(title_l);
  if (trimmed.empty() || trimmed == trim_white_space(app_l)) return std::nullopt;
  if (contains(title, kRupeeSign) || std::any_of(title.begin(), title.end(), is_ascii_digit)) return std::nullopt;
  if (contains_any(title_l, kGenericTitleWords)) return std::nullopt;
  if (split_at_white_space(title, 5).size() > 4) return std::nullopt;
  if (payment_app_name(title_l)) return std::nullopt;
  return clean_party_name(title);
}

// Tells a name from the table apart from a raw code that sender_code_name passed through
// unchanged.
bool is_sender_display_name(std::string_view source) {
  return std::any_of(kSenderCodes.begin(), kSenderCodes.end(), [&](const Named& n) { return n.name == source; });
}

// A six-character sender code in an SMS title: "AX-HDFCBK", "HDFCBK-S".
std::optional<std::string> sender_code(std::string_view title) {
  // The parts below are views into this string, so it must outlive them.
  const std::string s = ascii_upper(trim_white_space(title));
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dash = s.find('-', start);
    parts.push_back(std::string_view(s).substr(start, dash == std::string::npos ? std::string::npos : dash - start));
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  bool prefixed = false;
  // A leading part of two letters is dropped as a prefix and a final part of one character as a
  // suffix, so "AX-HDFCBK-S", "AX-HDFCBK" and "HDFCBK-S" all come down to "HDFCBK".
  if (parts.size() >= 2 && parts[0].size() == 2 && is_ascii_letter(parts[0][0]) && is_ascii_letter(parts[0][1])) {
    parts.erase(parts.begin());
    prefixed = true;
  }
  if (parts.size() == 2 && count_code_points(parts[1]) == 1) parts.pop_back();
  if (parts.size() != 1) return std::nullopt;
  const std::string_view code = parts[0];
  const bool shaped = code.size() == 6 &&
                      std::all_of(code.begin(), code.end(), [](char c) { return is_ascii_letter(c) || is_ascii_digit(c); }) &&
                      std::any_of(code.begin(), code.end(), is_ascii_letter);
  // Without the prefix the title must already be in capitals with no surrounding white space. That
  // keeps an ordinary six-letter name such as "Rakesh" from passing as a code.
  if (!shaped || !(prefixed || title == s)) return std::nullopt;
  return sender_code_name(code);
}

// Judged sentence by sentence: "never share your otp." alone does not count, but "123456 is your
// otp. do not share it." does, because the warning stands in a sentence of its own.
bool mentions_a_code(std::string_view body_l) {
  std::size_t start = 0;
  while (start <= body_l.size()) {
    std::size_t end = body_l.find_first_of(".!\n;?", start);
    if (end == std::string_view::npos) end = body_l.size();
    const std::string_view sentence = body_l.substr(start, end - start);
    if (!contains_any(sentence, kNeverShare) && contains_whole_word(sentence, kCodeTerms)) return true;
    start = end + 1;
  }
  return false;
}

} // namespace

// The answer is carried by one bit of the enumerator's value, so renumbering MoneyKind or adding a
// kind changes the result here.
bool is_money_out(MoneyKind kind) { return (static_cast<unsigned>(kind) & 2U) != 0; }

std::string_view money_kind_word(MoneyKind kind) {
  switch (kind) {
    case MoneyKind::received: return "received";
    case MoneyKind::credited: return "credited";
    case MoneyKind::paid: return "paid";
    case MoneyKind::debited: return "debited";
    case MoneyKind::refunded: return "refunded";
    case MoneyKind::cashback_received: return "cashback received";
    case MoneyKind::payment_failed: break;
  }
  return "payment failed";
}

// Groups the last three digits and then pairs: 123456750 paise gives 1234567 rupees, with commas
// where 5 and 3 digits are left, and the text ₹12,34,567.50. Paise are written with two digits, so
// 5 becomes ₹0.05, and are left out when zero.
std::string rupee_amount_text(std::uint64_t paise) {
  const std::string digits = std::to_string(paise / 100);
  std::string grouped;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    grouped += digits[i];
    const std::size_t left = n - 1 - i;  // digits still to come
    if (left >= 3 && (left - 3) % 2 == 0) grouped += ',';  // 12,34,567
  }
  std::string text = std::string(kRupeeSign) + grouped;
  if (const std::uint64_t rest = paise % 100; rest != 0) {
    text += '.';
    text += static_cast<char>('0' + rest / 10);
    text += static_cast<char>('0' + rest % 10);
  }
  return text;
}

std::optional<std::size_t> find_whole_word(std::string_view text, std::string_view pattern, std::size_t from) {
  if (pattern.empty()) return std::nullopt;
  // A boundary is required only on a side where the pattern itself has a letter or digit; beside a
  // sign there is no word to cut through.
  const bool check_start = alnum_at(pattern, 0);
  const bool check_end = alnum_before(pattern, pattern.size());
  // Goes on one byte after a rejected match, so a later or overlapping occurrence is still found.
  for (std::size_t at = find_text(text, pattern, from); at != std::string_view::npos; at = find_text(text, pattern, at + 1)) {
    if (check_start && alnum_before(text, at)) continue;
    if (check_end && alnum_at(text, at + pattern.size())) continue;
    return at;
  }
  return std::nullopt;
}

std::optional<std::string> payment_app_name(std::string_view lower_text) {
  for (const Named& entry : kPaymentApps) {
    if (find_whole_word(lower_text, entry.pattern)) return std::string(entry.name);
    // Patterns of up to four bytes must stand alone, or "cred" would match "credit" and "navi"
    // would match "navigation". Longer ones may also begin a word, so "icici" is found in
    // "icicibank".
    if (entry.pattern.size() <= 4) continue;
    for (std::size_t at = find_text(lower_text, entry.pattern); at != std::string_view::npos;
         at = find_text(lower_text, entry.pattern, at + 1))
      if (!alnum_before(lower_text, at)) return std::string(entry.name);
  }
  return std::nullopt;
}

// A code that is not in the table is returned as it is; classify_money_notification may later
// replace it with a bank named in the body.
std::string sender_code_name(std::string_view code) {
  for (const Named& entry : kSenderCodes)
    if (contains(code, entry.pattern)) return std::string(entry.name);
  return std::string(code);
}

// Reads from the first character and returns paise: "1,500.5" is 1500 * 100 + 50 = 150050. Commas
// between digits are skipped without checking the grouping, and a third decimal is ignored.
std::optional<std::uint64_t> parse_amount_number(std::string_view text) {
  if (text.empty() || !is_ascii_digit(text[0])) return std::nullopt;
  std::uint64_t whole = 0;
  std::size_t digits = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (is_ascii_digit(text[i])) {
      // More than twelve digits in the whole part is refused, which also keeps the multiplication
      // by 100 far from overflowing.
      if (++digits > 12) return std::nullopt;
      whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
      ++i;
    } else if (text[i] == ',' && i + 1 < text.size() && is_ascii_digit(text[i + 1])) {
      ++i;
    } else {
      break;
    }
  }
  std::uint64_t paise = 0;
  if (i + 1 < text.size() && text[i] == '.' && is_ascii_digit(text[i + 1])) {
    paise = static_cast<std::uint64_t>(text[i + 1] - '0') * 10;
    if (i + 2 < text.size() && is_ascii_digit(text[i + 2])) paise += static_cast<std::uint64_t>(text[i + 2] - '0');
  }
  return whole * 100 + paise;
}

// Expects lowered text, because the word markers are in lower case. Amounts with a currency marker
// come first; bare numbers after a debit or credit phrase are used only when no marked amount
// above zero was found.
std::optional<FoundAmount> parse_money_amount(std::string_view t) {
  std::vector<FoundAmount> candidates;
  for (std::string_view marker : {kRupeeSign, std::string_view("rs"), std::string_view("inr")}) {
    const bool word_marker = marker != kRupeeSign;
    for (std::size_t at = find_text(t, marker); at != std::string_view::npos; at = find_text(t, marker, at + 1)) {
      const std::size_t after = at + marker.size();
      // Refuses "rs" inside a word like "offers" or at the start of one, while a digit may follow
      // directly, as in "rs500".
      if (word_marker && (alnum_before(t, at) || (after < t.size() && is_alphabetic(code_point_at(t, after)))))
        continue;
      std::size_t start = after;
      // Up to three full stops, colons or blanks may stand between marker and number, as in "rs.
      // 500".
      for (int skipped = 0; skipped < 3 && start < t.size(); ++skipped) {
        std::size_t length = 1;
        if (t[start] == '.' || t[start] == ':' || is_blank_char(t, start, length)) {
          start += length;
        } else {
          break;
        }
      }
      const auto value = parse_amount_number(t.substr(start));
      if (!value || reads_as_balance(t, at)) continue;
      candidates.push_back({*value, at});
    }
  }
  // Candidates were collected one marker at a time; sorting restores the order of the text so that
  // the first amount is chosen.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const FoundAmount& a, const FoundAmount& b) { return a.position < b.position; });
  // Zero amounts are passed over: "rs 0 fee, rs 500 paid" gives 500 rupees.
  for (const FoundAmount& c : candidates)
    if (c.paise > 0) return c;

  for (std::string_view phrase : {"debited by ", "credited by ", "debited for ", "credited with ", "debited with "}) {
    for (std::size_t at = find_text(t, phrase); at != std::string_view::npos; at = find_text(t, phrase, at + 1)) {
      const std::string_view rest = t.substr(at + phrase.size());
      const auto value = parse_amount_number(rest);
      if (!value || *value == 0) continue;
      // Without a rupee marker the number could be foreign: "debited by 20.00 usd" is not read as
      // 20 rupees.
      if (followed_by_other_currency(rest.substr(amount_number_end(rest)))) continue;
      return FoundAmount{*value, at + phrase.size()};
    }
  }
  return std::nullopt;
}

// Runs of eight digits or more, long enough for a phone or account number, keep only their last
// four: 9876543210 ends as 3210 behind two dots. Shorter runs stay as they are.
std::string mask_digit_runs(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_ascii_digit(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_ascii_digit(text[end])) ++end;
    if (end - i >= 8) {
      out += kMiddleDots;
      out += text.substr(end - 4, 4);
    } else {
      out += text.substr(i, end - i);
    }
    i = end;
  }
  return out;
}

std::optional<std::string> clean_party_name(std::string_view text) {
  constexpr std::string_view kEdges = ",.-:;";
  text = trim_white_space(text);
  while (!text.empty() && kEdges.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
  while (!text.empty() && kEdges.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  // Trimmed again because removing a mark such as the dash in "- Asha" uncovers white space.
  text = trim_white_space(text);
  if (text.empty()) return std::nullopt;
  const std::vector<std::string_view> words = split_at_white_space(text, 1);
  if (is_one_of(ascii_lower(words.front()), kRefusedNameWords) || is_ascii_digit(words.front()[0]))
    return std::nullopt;
  // Masking comes before the cut; the other way round, a long number crossing the limit could be
  // shortened below eight digits and stay readable.
  const std::string masked = mask_digit_runs(text);
  return std::string(trim_white_space(cut_to_code_points(masked, 40)));
}

// Reads a name or UPI address from the text right after a marker such as "to" or "from". Returns
// nothing when that text starts with a stop word, an amount or an account.
std::optional<std::string> parse_counterparty(std::string_view text) {
  text = trim_start(text);
  // Each prefix is tried once, in this order, so several can come off in turn: "the m/s. Asha"
  // loses "the" and then "m/s.".
  for (std::string_view prefix : {"vpa ", "your ", "the ", "m/s ", "m/s."}) {
    const std::string_view stripped = strip_prefix_ignoring_case(text, prefix);
    if (stripped.size() != text.size()) text = trim_start(stripped);
  }
  // A name is at most five words, ended by the sixth at the latest.
  const std::vector<std::string_view> words = split_at_white_space(text, 6);
  if (words.empty()) return std::nullopt;

  if (contains(words[0], "@")) {
    std::string_view candidate = words[0].substr(0, words[0].find_first_of("()[],;\"'"));
    // Punctuation that closes the sentence is not part of the address.
    while (!candidate.empty() && (candidate.back() == '.' || candidate.back() == ':' || candidate.back() == '-'))
      candidate.remove_suffix(1);
    const std::size_t at = candidate.find('@');
    // Both sides of the first @ must be non-empty and plain; a second @ fails the test on the
    // right side.
    if (at == std::string_view::npos || !is_vpa_part(candidate.substr(0, at)) || !is_vpa_part(candidate.substr(at + 1)))
      return std::nullopt;
    // A counterparty is at most 40 characters, a UPI address too.
    return std::string(cut_to_code_points(mask_digit_runs(candidate), 40));
  }

  std::vector<std::string_view> taken;
  for (std::string_view word : words) {
    // Punctuation ends the name inside a word: "Ravi Kumar. Avl bal" gives "Ravi Kumar". A stop
    // word ends it before the word: "Asha Stores on 5 May" gives "Asha Stores".
    const std::size_t stop = word.find_first_of(".,;:!()[]|\"");
    const std::string_view cut = word.substr(0, stop);
    const std::string lower = ascii_lower(cut);
    if (is_one_of(lower, kAccountWords)) return std::nullopt;
    if (cut.starts_with(kRupeeSign) || is_one_of(lower, kStopWords)) break;
    if (!cut.empty()) taken.push_back(cut);
    if (stop != std::string_view::npos || taken.size() == 5) break;
  }
  if (taken.empty()) return std::nullopt;
  return clean_party_name(join_words(taken));
}

std::optional<MoneyReading> classify_money_notification(std::string_view app, std::string_view title,
                                                        std::string_view text) {
  const std::string app_l = to_lower(app);
  const std::string title_l = to_lower(title);

  // Step 1: who sent it, and the body.
  const bool sms = contains(app_l, "messag") || contains(app_l, "truecaller") || app_l == "sms";
  MoneyReading reading;
  std::string body;
  if (!sms) {
    auto name = payment_app_name(app_l);
    if (!name) return std::nullopt;
    reading.source = std::move(*name);
    // The title joins the body because an app may put the payment itself there; the line feed
    // keeps it a clause of its own. An SMS title only names the sender and stays out.
    body = std::string(title) + "\n" + std::string(text);
  } else {
    body = std::string(text);
    if (auto code = sender_code(title)) {
      reading.source = std::move(*code);
    } else if (auto name = payment_app_name(title_l)) {
      reading.source = std::move(*name);
    } else {
      return std::nullopt;
    }
  }
  // Only ASCII letters are lowered here, unlike the application and title above, because offsets
  // in this copy are used on the original body.
  const std::string body_l = ascii_lower(body);

  // Step 2: codes, offers and requests are never payments.
  if (mentions_a_code(body_l)) return std::nullopt;
  if (contains_any(body_l, kPromotionPhrases)) return std::nullopt;
  // "paid your request" reports a completed payment although it contains "request", so it is let
  // through.
  if (!find_whole_word(body_l, "paid your request") &&
      contains_any(body_l, {"request", "collect", "asking for", "asked for"}))
    return std::nullopt;

  // Step 3: the kind.
  const bool refund_now = contains_whole_word(body_l, kRefundWords) && !contains_any(body_l, kFutureRefund);
  std::optional<MoneyKind> kind;
  bool cashback_path = false;
  if (contains(body_l, "cashback") || contains(body_l, "cash back")) {
    // Cashback counts only when it was credited, is neither promised nor pending, and stands in
    // the clause of the amount: "cashback of rs 20 credited" qualifies. Otherwise the message goes
    // on to the ordinary tests.
    if (contains_any(body_l, kCreditWords) && !contains_any(body_l, kPromotionWords) &&
        !contains_any(body_l, kPendingWords)) {
      if (const auto amount = parse_money_amount(body_l)) {
        const std::string_view clause = amount_clause(body_l, amount->position);
        if (contains(clause, "cashback") || contains(clause, "cash back")) {
          kind = MoneyKind::cashback_received;
          cashback_path = true;
        }
      }
    }
  }
  // Comes before the failure words, because a refund text may name its cause: "refund of rs 500
  // for failed payment" is a refund.
  if (!kind && refund_now) kind = MoneyKind::refunded;
  if (!kind) {
    // Comes before the direction words, so "rs 500 debited, payment failed" is not reported as
    // money gone.
    if (contains_any(body_l, kFailureWords)) {
      kind = MoneyKind::payment_failed;
    } else {
      kind = direction_kind(body_l);
      if (!kind || contains_any(body_l, kPendingWords)) return std::nullopt;
    }
  }
  reading.kind = *kind;

  // Step 4: the amount.
  const auto amount = parse_money_amount(body_l);
  if (!amount) {
    // Only a failed payment is worth reporting without an amount.
    if (reading.kind != MoneyKind::payment_failed) return std::nullopt;
  } else {
    // Cashback is exempt, since its own clause contains a reward word by definition.
    if (!cashback_path && contains_any(amount_clause(body_l, amount->position), kRewardWords)) return std::nullopt;
    reading.amount = amount->paise;
  }

  // Step 5: an SMS must be about an account; a bank it names beats an unlisted code.
  if (sms) {
    if (!contains_any(body_l, {"a/c", "acct", "account", "upi", "vpa", "card", "wallet", "bank"}) &&
        !find_whole_word(body_l, "ac"))
      return std::nullopt;
    // Only a raw code is replaced; a listed sender keeps its name even when the body mentions
    // another bank.
    if (!is_sender_display_name(reading.source))
      if (auto name = payment_app_name(body_l)) reading.source = std::move(*name);
  }

  // Step 6: who paid or was paid.
  if (!cashback_path) {
    reading.counterparty = find_counterparty(body, body_l, reading.kind);
    // Lists the incoming kinds explicitly, which leaves out a failed payment. An SMS title is
    // excluded because it names the bank or app that wrote, not the payer.
    const bool money_in = reading.kind == MoneyKind::received || reading.kind == MoneyKind::credited ||
                          reading.kind == MoneyKind::refunded || reading.kind == MoneyKind::cashback_received;
    if (!reading.counterparty && !sms && money_in) reading.counterparty = title_as_sender(title, title_l, app_l);
  }

  // Step 7: the account or card.
  reading.account = account_tail(body_l);
  return reading;
}

} // namespace pivra

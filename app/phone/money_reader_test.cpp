/*
 * Checks the money reader from the outside in: whole notifications first, then the amount, word,
 * app and name helpers alone, then very long repetitive texts. The first three tests walk tables
 * of inputs and exact results, where nullopt means the text must be refused. Amounts are compared
 * in paise, so Rs.500.00 is 50000. No state is shared between tests, so they can run in any order.
 */
#include "app/phone/money_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pivra {
namespace {

// The three UTF-8 bytes of the rupee sign. A pointer can't be pasted to a neighbouring literal, so
// the cases below join it through std::string.
constexpr auto kIn = "\xE2\x82\xB9";  // ₹

// The text must not be null, since a std::string is built from it. An absent field is written as
// {} or std::nullopt instead.
std::optional<std::string> some(const char* text) { return std::string(text); }

TEST(MoneyReader, ReadsPaymentsAndRefusesWhatIsNoPayment) {
  struct Case {
    const char* name;
    const char* app;
    const char* title;
    std::string text;
    // Compared as a whole through the defaulted operator==, so a wrong source, account or kind
    // fails the case just as a wrong amount does. The initialisers follow the field order: amount,
    // source, counterparty, account, kind.
    std::optional<MoneyReading> reading;
  };
  // Shared by several cases so that only the sender code or the added sentence differs. Its
  // amount, payee, account and kind must come out the same in each case that yields a reading, and
  // the 12-digit reference must not be taken for an amount or account.
  const std::string debit = "Rs.500.00 debited from A/c XX1234 on 12-03-24 to VPA shop@okaxis (UPI Ref 412345678901).";
  // Under Messages the title is the sender code and decides the source, unless the body names an
  // app. Under a payment app the title can supply the counterparty. The masked-account literals
  // are split after the hex escapes because a following digit would be read as part of the escape.
  const Case cases[] = {
      {"paid you beats paid; the title names the sender", "Google Pay", "Asha Verma",
       std::string("paid you ") + kIn + "1,250.50", MoneyReading{125050, "Google Pay", some("Asha Verma"), {}, MoneyKind::received}},
      {"bank SMS behind an operator prefix", "Messages", "AX-HDFCBK", debit,
       MoneyReading{50000, "HDFC Bank", some("shop@okaxis"), some("\xC2\xB7\xC2\xB7" "1234"), MoneyKind::debited}},
      {"sender code in lower case, no prefix", "Messages", "hdfcbk", debit, std::nullopt},
      {"sender code with a one-letter suffix", "Messages", "HDFCBK-S", debit,
       MoneyReading{50000, "HDFC Bank", some("shop@okaxis"), some("\xC2\xB7\xC2\xB7" "1234"), MoneyKind::debited}},
      {"unlisted sender code", "Messages", "JD-XYZBNK", debit,
       MoneyReading{50000, "XYZBNK", some("shop@okaxis"), some("\xC2\xB7\xC2\xB7" "1234"), MoneyKind::debited}},
      {"unlisted sender code, the body names the app", "Messages", "JD-XYZBNK", debit + " Paid via PhonePe",
       MoneyReading{50000, "PhonePe", some("shop@okaxis"), some("\xC2\xB7\xC2\xB7" "1234"), MoneyKind::debited}},
      {"a code in the first sentence", "Messages", "AX-HDFCBK", "Your OTP is 123456. " + debit, std::nullopt},
      {"never share the OTP, in its own sentence", "Messages", "AX-HDFCBK", debit + " Never share your OTP with anyone.",
       MoneyReading{50000, "HDFC Bank", some("shop@okaxis"), some("\xC2\xB7\xC2\xB7" "1234"), MoneyKind::debited}},
      {"flat cashback offer", "PhonePe", "Offer", std::string("Get flat ") + kIn + "100 cashback on your next recharge. T&C apply",
       std::nullopt},
      {"only the balance is an amount", "Messages", "VM-SBIINB", "Your A/c XX9876 is credited. Avl Bal Rs 5,000.00",
       std::nullopt},
      {"zero rupees", "Messages", "VM-SBIINB", "Rs 0.00 debited from A/c XX9876", std::nullopt},
      {"a refund still to come", "PhonePe", "Refund", std::string("Your refund of ") + kIn + "500 will be refunded in 5-7 days",
       std::nullopt},
      {"a failure without an amount", "PhonePe", "Payment failed", "Payment to Ravi failed",
       MoneyReading{std::nullopt, "PhonePe", some("Ravi"), {}, MoneyKind::payment_failed}},
      {"a refund now", "Paytm", "Paytm", std::string(kIn) + "349 refunded to your Paytm Wallet for order 7781",
       MoneyReading{34900, "Paytm", std::nullopt, {}, MoneyKind::refunded}},
      {"cashback received", "Google Pay", "Google Pay", std::string("You received ") + kIn + "25 cashback",
       MoneyReading{2500, "Google Pay", std::nullopt, {}, MoneyKind::cashback_received}},
      {"a payment request", "Google Pay", "Ravi", std::string("Ravi requested ") + kIn + "200", std::nullopt},
      {"a pending payment", "Paytm", "Paytm", std::string(kIn) + "99 will be debited on 5 Apr (scheduled)", std::nullopt},
      {"a payee before credited, after a semicolon", "Messages", "JM-ICICIB",
       "ICICI Bank Acct XX456 debited for Rs 1,120.00 on 02-Apr-24; RAHUL KUMAR credited. UPI:412345678901",
       MoneyReading{112000, "ICICI Bank", some("RAHUL KUMAR"), some("\xC2\xB7\xC2\xB7" "456"), MoneyKind::debited}},
      {"a UPI reference names the payee", "Messages", "AD-KOTAKB",
       "Sent Rs.75.00 from Kotak Bank AC X5555 via UPI/P2M/412345678901/SWIGGY LIMITED/ on 03-04-24",
       MoneyReading{7500, "Kotak Bank", some("SWIGGY LIMITED"), some("\xC2\xB7\xC2\xB7" "5555"), MoneyKind::paid}},
      {"cred is no word inside credited", "Messages", "VM-SBIINB", "Rs 2,000 credited to a/c XX1111 by NEFT",
       MoneyReading{200000, "SBI", std::nullopt, some("\xC2\xB7\xC2\xB7" "1111"), MoneyKind::credited}},
      {"a ten-digit number in a name is masked", "PhonePe", "PhonePe",
       std::string("Received ") + kIn + "10 from Ravi 9876543210",
       MoneyReading{1000, "PhonePe", some("Ravi \xC2\xB7\xC2\xB7" "3210"), {}, MoneyKind::received}},
      {"a long title is cut to 40 characters", "Google Pay", "Venkataraghavan Subramaniyaswamy Ramachandran Iyer",
       std::string("paid you ") + kIn + "5",
       MoneyReading{500, "Google Pay", some("Venkataraghavan Subramaniyaswamy Ramacha"), {}, MoneyKind::received}},
      {"not a payment app", "WhatsApp", "Ravi", std::string("paid you ") + kIn + "5", std::nullopt},
      {"dollars after a fallback phrase", "Messages", "AX-HDFCBK", "Your card XX1234 is debited by 20.00 USD at AMAZON",
       std::nullopt},
      {"euros after a fallback phrase", "Messages", "AX-HDFCBK", "A/c XX1234 credited with 15 EUR from WISE", std::nullopt},
      {"rupees after a fallback phrase", "Messages", "AX-HDFCBK", "Your card XX1234 is debited by 20.00 at AMAZON",
       MoneyReading{2000, "HDFC Bank", some("AMAZON"), some("\xC2\xB7\xC2\xB7" "1234"), MoneyKind::debited}},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and the printed name tells which case failed.
  for (const Case& c : cases)
    EXPECT_EQ(classify_money_notification(c.app, c.title, c.text), c.reading) << c.name;
}

TEST(MoneyReader, AmountsAndTheirMarkers) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> paise;
  };
  // One decimal digit counts as tens of paise, so 1,23,456.7 gives 12345670. A third is dropped,
  // not rounded: 12.345 gives 1234. Twelve whole digits are accepted and thirteen refused; a
  // number must start with a digit but may end in a comma or point.
  const Case numbers[] = {
      {"1,23,456.7", 12345670}, {"12.345", 1234}, {"1234567890123", std::nullopt}, {"123456789012", 12345678901200},
      {"5,", 500},              {",5", std::nullopt}, {"7.", 700},            {"", std::nullopt},
  };
  for (const Case& c : numbers) EXPECT_EQ(parse_amount_number(c.text), c.paise) << c.text;

  // Bodies are already in lower case, as parse_money_amount expects. In the fifth, the balance of
  // 10 and the zero are both passed over, so rs 3 gives 300. The last has no currency marker and
  // relies on the phrase before the number.
  const Case bodies[] = {
      {"paid rs500 at shop", 50000},                         // digits may follow the marker directly
      {"4 hours 500 left", std::nullopt},                    // "rs" inside a word
      {"rsvp inr 20", 2000},                                 // a letter after "rs"
      {"limit rs 90,000; spent inr: 1,200", 120000},         // the credit limit is passed over
      {"bal: \xE2\x82\xB9 10. paid \xE2\x82\xB9 0 and rs 3", 300},
      {"debited with 20", 2000},
  };
  for (const Case& c : bodies) {
    // Only the amount is compared here; the position is left unchecked.
    const auto found = parse_money_amount(c.text);
    EXPECT_EQ(found ? std::optional(found->paise) : std::nullopt, c.paise) << c.text;
  }
}

TEST(MoneyReader, RupeeTextsGroupTheIndianWay) {
  // The last three rupee digits form one group and those before them go in pairs. Paise appear as
  // two digits, and only when not zero: 5 gives 0.05, while 100 gives 1.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "\xE2\x82\xB9" "0"},           {5, "\xE2\x82\xB9" "0.05"},          {100, "\xE2\x82\xB9" "1"},
      {123400, "\xE2\x82\xB9" "1,234"},  {123456700, "\xE2\x82\xB9" "12,34,567"}, {1234567, "\xE2\x82\xB9" "12,345.67"},
      {12345678901200, "\xE2\x82\xB9" "1,23,45,67,89,012"},
  };
  for (const auto& [paise, text] : cases) EXPECT_EQ(rupee_amount_text(paise), text) << paise;
}

TEST(MoneyReader, WordsAppsAndNames) {
  EXPECT_EQ(find_whole_word("credited", "cred"), std::nullopt);
  EXPECT_EQ(find_whole_word("x cred.", "cred"), 2u);
  // The accented letter takes two bytes, so the first match at 2 is refused and the next starts at
  // 2 + 5 = 7. Positions count bytes, not characters.
  EXPECT_EQ(find_whole_word("\xC3\xA9" "cred cred", "cred"), 7u);  // é is a letter
  EXPECT_EQ(find_whole_word("50% off", "% off"), 2u);               // edges that are no letters impose nothing
  EXPECT_EQ(payment_app_name("amount credited"), std::nullopt);
  // Further letters may follow this app name, but the next check shows that it can't begin inside
  // a word.
  EXPECT_EQ(payment_app_name("via phonepewallet"), "PhonePe");
  EXPECT_EQ(payment_app_name("myphonepe"), std::nullopt);
  EXPECT_EQ(payment_app_name("sbi card"), "SBI");
  EXPECT_EQ(sender_code_name("CANBNK"), "Canara Bank");
  // An unlisted code comes back unchanged, which is how it ends up as the source of a reading.
  EXPECT_EQ(sender_code_name("ZZZZZZ"), "ZZZZZZ");
  EXPECT_EQ(parse_counterparty("  the  M/S. Big Bazaar on 12"), "Big Bazaar");
  EXPECT_EQ(parse_counterparty("M/S. the Big Bazaar"), "the Big Bazaar");  // each prefix once, in its order
  // The user's own account is not a counterparty.
  EXPECT_EQ(parse_counterparty("your a/c"), std::nullopt);
  EXPECT_EQ(parse_counterparty("ravi@oksbi, ref 1"), "ravi@oksbi");
  // A payment address ends at the first space, whereas a plain name may run over several words.
  EXPECT_EQ(parse_counterparty("ravi@ok sbi"), "ravi@ok");
  EXPECT_EQ(parse_counterparty("r@vi@x"), std::nullopt);
  // At most five words are kept, so the sixth is dropped.
  EXPECT_EQ(parse_counterparty("Asha Rani Devi Kumari Singh Rao"), "Asha Rani Devi Kumari Singh");
  EXPECT_EQ(parse_counterparty("Asha (UPI)"), "Asha");
  EXPECT_EQ(clean_party_name(" -Ravi Kumar. "), "Ravi Kumar");
  EXPECT_EQ(clean_party_name("UPI transfer"), std::nullopt);
  EXPECT_EQ(clean_party_name("9 Lives Cafe"), std::nullopt);
  // A run of seven digits stays as it is; one of eight keeps only its last four.
  EXPECT_EQ(mask_digit_runs("ab 1234567 12345678 x"), "ab 1234567 \xC2\xB7\xC2\xB7" "5678 x");
}

TEST(MoneyReader, HostileTextsAreReadInOnePass) {
  // Each piece starts or feeds a different search, such as a marker without a number or a payee
  // word without a name. Rescanning the rest of the text at each one would take quadratic time,
  // which shows as a slow run.
  const std::string pieces[] = {"rs", "to ", "credited ", "a/c ", "1", "paid you ", "\xE2\x82\xB9" "1 ", "; x credited"};
  for (const std::string& piece : pieces) {
    std::string text;
    while (text.size() < 65536) text += piece;
    // The same text goes down both paths: once with the title as a sender code, once as a payment
    // app's title.
    for (const char* app : {"Messages", "Google Pay"}) {
      const auto reading = classify_money_notification(app, "AX-HDFCBK", text);
      if (reading && reading->counterparty) {
        // size() counts bytes, and a UTF-8 character takes up to four, so 40 characters allow 160.
        EXPECT_LE(reading->counterparty->size(), 40u * 4);
      }
    }
  }
}

} // namespace
} // namespace pivra

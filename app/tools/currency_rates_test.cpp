// rates.json both ways and the reading of the rate service's answer.

#include "app/tools/currency_rates.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace pivra {
namespace {

// The codes are given out of order on purpose, since the map does the sorting. 0.1 + 0.2 is not
// the double nearest to 0.3, so it needs all 17 digits, while whole numbers keep one decimal:
// 17654.0.
TEST(RatesJson, WritesCodesAscendingWithTheShortestNumbers) {
  Rates rates{"2025-03-07", {{"USD", 1.08}, {"EUR", 1.0}, {"JPY", 160.25}, {"IDR", 17654.0}, {"CHF", 0.1 + 0.2}}, 1741363200123};
  const std::string json = rates_to_json(rates);
  EXPECT_EQ(json,
            R"({"date":"2025-03-07","rates":{"CHF":0.30000000000000004,"EUR":1.0,"IDR":17654.0,"JPY":160.25,"USD":1.08},)"
            R"("fetched_at":1741363200123})");
  // Comparing doubles for equality is sound here because the written digits read back to the same
  // value.
  EXPECT_EQ(read_rates_json(json), rates);
}

// Each text that should be readable describes the same record, so one expected value serves them
// all; for the others only the absence of a result is checked.
TEST(RatesJson, ReaderTable) {
  const Rates expected{"2025-03-07", {{"EUR", 1.0}, {"USD", 1.08}}, 17};
  struct Case {
    const char* name;
    const char* text;
    // Whether the text should give a record.
    bool read;
  };
  // The refused objects and arrays mostly break a single rule each, so the name of a failing row
  // points to the check that was lost. The second row also has the rate 1 without a decimal point,
  // which must read as 1.0.
  const Case cases[] = {
      {"as written", R"({"date":"2025-03-07","rates":{"EUR":1.0,"USD":1.08},"fetched_at":17})", true},
      {"keys in another order, blanks, other keys",
       " {\"fetched_at\": 17, \"extra\": [1, {}], \"rates\": {\"USD\": 1.08, \"EUR\": 1}, \"date\": \"2025-03-07\"}\n\t", true},
      {"array form", R"(["2025-03-07",{"EUR":1.0,"USD":1.08},17])", true},
      {"array of two", R"(["2025-03-07",{"EUR":1.0,"USD":1.08}])", false},
      {"array of four", R"(["2025-03-07",{"EUR":1.0,"USD":1.08},17,1])", false},
      {"no date", R"({"rates":{"EUR":1.0},"fetched_at":17})", false},
      {"no rates", R"({"date":"2025-03-07","fetched_at":17})", false},
      {"no fetched_at", R"({"date":"2025-03-07","rates":{"EUR":1.0}})", false},
      {"date a number", R"({"date":20250307,"rates":{"EUR":1.0},"fetched_at":17})", false},
      {"rate a text", R"({"date":"2025-03-07","rates":{"EUR":"1"},"fetched_at":17})", false},
      {"rates a list", R"({"date":"2025-03-07","rates":[1],"fetched_at":17})", false},
      {"fetched_at negative", R"({"date":"2025-03-07","rates":{"EUR":1.0},"fetched_at":-1})", false},
      {"fetched_at a fraction", R"({"date":"2025-03-07","rates":{"EUR":1.0},"fetched_at":1.5})", false},
      {"repeated key", R"({"date":"2025-03-07","date":"x","rates":{"EUR":1.0},"fetched_at":17})", false},
      {"repeated code", R"({"date":"2025-03-07","rates":{"EUR":1.0,"EUR":2.0},"fetched_at":17})", false},
      {"text after the value", R"({"date":"2025-03-07","rates":{"EUR":1.0},"fetched_at":17}x)", false},
      {"second value", R"({"date":"2025-03-07","rates":{"EUR":1.0},"fetched_at":17} {})", false},
      {"truncated", R"({"date":"2025-03-07","rates":{"EUR":1.0},"fetch)", false},
      {"empty", "", false},
      {"null", "null", false},
  };
  for (const Case& c : cases) {
    std::optional<Rates> rates = read_rates_json(c.text);
    // EXPECT lets the remaining rows run after a mismatch, which is why the value is tested again
    // before it is dereferenced.
    EXPECT_EQ(rates.has_value(), c.read) << c.name;
    if (rates) {
      EXPECT_EQ(*rates, expected) << c.name;
    }
  }
}

TEST(RatesReply, ReadsTheShapeAndRefusesWhatIsNotIt) {
  // "amount" is an unknown key and is skipped. "usd" and the zero for JPY are kept at this stage,
  // because the reader judges the shape and leaves the values to the filter.
  std::optional<RatesReply> reply =
      read_rates_reply(R"({"amount":1.0,"base":"EUR","date":"2025-03-07","rates":{"USD":1.08,"usd":2,"JPY":0}})");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->base, "EUR");
  EXPECT_EQ(reply->date, "2025-03-07");
  EXPECT_EQ(reply->rates, (std::map<std::string, double>{{"JPY", 0.0}, {"USD", 1.08}, {"usd", 2.0}}));

  // One bad entry spoils the whole answer: a rate as text or null is not skipped in favour of the
  // others. The last text is well formed apart from the byte 0xFF, which can never occur in UTF-8.
  // The HTML page stands for a server that answers with something other than JSON.
  for (const char* text : {
           R"({"base":"EUR","date":"2025-03-07","rates":{"USD":"1.08"}})",
           R"({"base":"EUR","date":"2025-03-07","rates":{"USD":null}})",
           R"({"base":"EUR","date":"2025-03-07","rates":{"USD":1.08,"USD":1.09}})",
           R"({"base":"EUR","base":"USD","date":"2025-03-07","rates":{}})",
           R"({"base":"EUR","date":"2025-03-07","rates":{"USD":1.08}} trailing)",
           R"({"base":"EUR","rates":{"USD":1.08}})",
           R"({"date":"2025-03-07","rates":{"USD":1.08}})",
           R"({"base":"EUR","date":"2025-03-07"})",
           R"({"base":1,"date":"2025-03-07","rates":{}})",
           "<html>Service Unavailable</html>",
           "{\"base\":\"EUR\",\"date\":\"\xff\",\"rates\":{}}",
       }) {
    EXPECT_FALSE(read_rates_reply(text)) << text;
  }
}

TEST(RatesReply, TheFilterKeepsThreeCapitalsWithFinitePositiveRates) {
  const double inf = std::numeric_limits<double>::infinity();
  // Beside the good entries there is one for each reason to drop: lower case, four letters, zero,
  // a negative rate, two letters, infinity, NaN, a symbol and a letter outside ASCII. AUD at
  // 1e-300 must stay, as any finite rate above 0 counts, however small.
  const std::map<std::string, double> sent{{"USD", 1.08}, {"usd", 2},  {"XAUX", 3},  {"JPY", 0},   {"GBP", -1},
                                           {"CHF", 0.94}, {"XX", 1},   {"NOK", inf}, {"SEK", NAN}, {"U$D", 1},
                                           {"ÄBC", 1},    {"AUD", 1e-300}};
  EXPECT_EQ(read_rates_map(sent), (std::map<std::string, double>{{"AUD", 1e-300}, {"CHF", 0.94}, {"USD", 1.08}}));
}

} // namespace
} // namespace pivra

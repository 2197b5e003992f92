#pragma once
// Daily currency rates against the euro: the record the calculator gets, its
// file form (rates.json), and the reading and cleaning of the rate service's
// answer.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace pivra {

struct Rates {
  // The service's date of the rates, at most 10 characters.
  std::string date;
  // Units of the currency per euro, by three-letter upper-case code, in
  // ascending byte order; only finite values above 0; "EUR" is 1.
  std::map<std::string, double> rates;
  std::uint64_t fetched_at = 0;

  bool operator==(const Rates&) const = default;
};

// {"date":…,"rates":{…},"fetched_at":…} without blanks, codes ascending,
// each number in the shortest text that reads back the same (1.0 for 1).
std::string rates_to_json(const Rates& rates);

// rates.json as rates_to_json writes it; also the array form
// [date, rates, fetched_at]. Other keys are ignored; anything else (a missing
// or mistyped key, a repeated key, text after the value) gives nothing.
std::optional<Rates> read_rates_json(std::string_view text);

// The service's answer, before it is checked.
struct RatesReply {
  std::string base;
  std::string date;
  std::map<std::string, double> rates;
};

// {"base": text, "date": text, "rates": {code: number}}, other keys ignored.
// A value of rates that is not a number, a repeated key or text after the
// value makes the whole answer unreadable (nothing).
std::optional<RatesReply> read_rates_reply(std::string_view text);

// The entries whose code is exactly three letters A-Z and whose value is
// finite and above 0.
std::map<std::string, double> read_rates_map(const std::map<std::string, double>& rates);

} // namespace pivra

#pragma once
// The calculator's currency rates: from rates.json in the data folder while
// it is younger than 12 hours, else fresh from the rate service (then
// stored), else the older file when the service fails.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/http/http_client.h"
#include "app/tools/currency_rates.h"
#include "core/base/data_dir.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kRatesFileName = "rates.json";
inline constexpr std::uint64_t kRatesFreshMs = 43'200'000;  // 12 hours
inline constexpr std::string_view kRatesPath = "/v1/latest?base=EUR";
inline constexpr std::chrono::milliseconds kRatesRequestLimit = std::chrono::seconds(15);
inline constexpr std::size_t kRatesReplyLimit = 10 * 1024 * 1024;
// rates.json holds some thirty codes, under a kilobyte.
inline constexpr std::size_t kRatesFileLimit = 1024 * 1024;

inline constexpr std::string_view kRatesUnreachable = "Couldn't reach the exchange-rate service.";
inline constexpr std::string_view kRatesUnreadable = "The rates service sent something unreadable.";
inline constexpr std::string_view kRatesOtherBase = "The rates service answered for another currency.";
inline constexpr std::string_view kRatesNone = "The rates service sent no rates.";

inline constexpr const char* kRatesUrlVariable = "PIVRA_RATES_URL";

// Where the rates come from, and the clock that dates them.
struct RatesSource {
  std::string service_url;  // without a trailing "/"
  HttpClientMaker http;
  std::function<std::uint64_t()> now;
};

// The rate service: PIVRA_RATES_URL when set and not empty, else the address
// the program was built with; trailing "/" dropped.
std::string rates_service_url(const EnvLookup& env = process_env);

// The running application's source: that service through http_agent, the
// wall clock.
RatesSource default_rates_source();

// The rates, or the sentence for the user.
Result<Rates> load_or_fetch_rates(const std::filesystem::path& data_dir, const RatesSource& source);

} // namespace pivra

/*
 * Gives currency rates from a file while they are fresh, and otherwise asks the service, cleans
 * its answer and stores it. The cache is read first and kept at hand during the fetch, because an
 * old copy is still preferred to an error. The file is written only after an answer has passed all
 * checks, so a bad answer never replaces good rates.
 */
#include "app/tools/load_or_fetch_rates.h"

#include <mutex>
#include <optional>

#include "app/http/http_agent.h"
#include "core/base/stored_file.h"
#include "core/base/clock.h"
#include "core/base/read_file.h"
#include "core/text/unicode.h"

#ifndef PIVRA_RATES_URL
#define PIVRA_RATES_URL "https://api.frankfurter.dev"
#endif

namespace pivra {
namespace {

constexpr std::size_t kDateCharacters = 10;

// Two calls may fetch at once; their writes take turns (the last one wins).
std::mutex rates_file_lock;

// A file that is missing, over the limit or unreadable as rates counts as no cache, which leads to
// a fetch.
std::optional<Rates> read_cache(const std::filesystem::path& path) {
  Result<std::string, FileReadError> text = read_stored_file(path, kRatesFileLimit);
  if (!text) return std::nullopt;
  return read_rates_json(*text);
}

// Steps that fail give the user's sentence.
Result<Rates> fetch_rates(const RatesSource& source, std::uint64_t now) {
  Result<std::unique_ptr<HttpClient>> client = source.http();
  if (!client) return client.take_error();
  HttpRequest request{source.service_url + std::string(kRatesPath)};
  request.time_limit = kRatesRequestLimit;
  request.schemes = HttpSchemes::https_only;
  Result<HttpText, HttpError> reply = (*client)->get_text(request, kRatesReplyLimit);
  if (!reply) {
    // Only a body over the cap fails after an answer with a good status.
    if (reply.error() == http_reply_too_long(kRatesReplyLimit)) return Error{std::string(kRatesUnreadable)};
    // A bad status such as 503 ends up here as well, not just a failed connection.
    return Error{std::string(kRatesUnreachable)};
  }
  std::optional<RatesReply> answer = read_rates_reply(reply->body);
  if (!answer) return Error{std::string(kRatesUnreadable)};
  // Rates are stored as units per euro without naming the base, so figures for another base would
  // pass unnoticed later.
  if (answer->base != "EUR") return Error{std::string(kRatesOtherBase)};
  Rates rates;
  rates.date = std::string(cut_to_code_points(answer->date, kDateCharacters));
  rates.rates = read_rates_map(answer->rates);
  // Tested before EUR is added, since the map could not be empty afterwards. The assignment below
  // also overrides any EUR value the service sent.
  if (rates.rates.empty()) return Error{std::string(kRatesNone)};
  rates.rates["EUR"] = 1.0;
  rates.fetched_at = now;
  return rates;
}

} // namespace

std::string rates_service_url(const EnvLookup& env) {
  std::optional<std::string> configured = env(kRatesUrlVariable);
  std::string url = configured && !configured->empty() ? *configured : std::string(PIVRA_RATES_URL);
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

RatesSource default_rates_source() { return RatesSource{rates_service_url(), http_agent_maker(), [] { return now_ms(); }}; }

Result<Rates> load_or_fetch_rates(const std::filesystem::path& data_dir, const RatesSource& source) {
  const std::uint64_t now = source.now();
  const std::filesystem::path path = data_dir / kRatesFileName;
  std::optional<Rates> cache = read_cache(path);
  if (cache) {
    // The subtraction is unsigned: with now 1000 and fetched_at 1500 it would wrap to a huge age.
    // A time in the future, as after the clock was set back, counts as age 0 instead.
    const std::uint64_t age = cache->fetched_at > now ? 0 : now - cache->fetched_at;
    if (age < kRatesFreshMs) return std::move(*cache);
  }
  Result<Rates> fetched = fetch_rates(source, now);
  if (!fetched) {
    // Reached with a cache only when it is too old; it is returned with its old fetched_at, so the
    // next call tries the service again.
    if (cache) return std::move(*cache);
    return fetched.take_error();
  }
  // A cache that cannot be written only means the next call fetches again.
  std::lock_guard lock(rates_file_lock);
  (void)save_stored_file(path, rates_to_json(*fetched));
  return fetched;
}

} // namespace pivra

/*
 * Converts currency rates between JSON text and records, and sorts out unusable entries. Reading
 * checks shape and types only: a document that breaks them gives nothing at all, while odd codes
 * and values such as 0 pass. Dropping those is a separate step, read_rates_map, which a caller
 * must run on a service's answer before treating it as rates. The stored form and the service's
 * answer share the same number-map reader, so both refuse a repeated code.
 */
#include "app/tools/currency_rates.h"

#include <cmath>

#include "core/json/json_reader.h"
#include "core/json/json_writer.h"

namespace pivra {
namespace {

// Code to number; a repeated code is refused like a repeated field.
JsonResult<std::map<std::string, double>> read_number_map(const JsonValue& value) {
  if (value.kind != JsonKind::object) return invalid_type_error(value, "a map");
  std::map<std::string, double> out;
  for (const JsonMember& member : value.members) {
    // Without this test emplace would silently keep the first of two values, so
    // {"EUR":1.0,"EUR":2.0} would read as 1.0.
    if (out.contains(member.key)) return duplicate_field_error(member);
    JsonResult<double> number = read_f64(member.value);
    if (!number) return number.take_error();
    out.emplace(member.key, *number);
  }
  return out;
}

// The value_or defaults only fill the record while reading goes on. A missing or mistyped field
// still makes finish return an error, so a default never passes for real data.
JsonResult<Rates> read_rates_object(const JsonValue& value) {
  static constexpr std::string_view keys[] = {"date", "rates", "fetched_at"};
  JsonObjectReader r(value, "struct Rates", keys, UnknownKeys::skip);
  Rates rates;
  rates.date = r.get("date", Need::required, read_string).value_or("");
  rates.rates = r.get("rates", Need::required, read_number_map).value_or(std::map<std::string, double>{});
  rates.fetched_at = r.get("fetched_at", Need::required, read_u64).value_or(0);
  return r.finish(std::move(rates));
}

// Fields go by position here, so the length must be exactly three: with two items value.items[2]
// would be out of range, and a fourth has no meaning. The reason for a failure is dropped, as the
// caller reports only success or nothing.
std::optional<Rates> read_rates_array(const JsonValue& value) {
  if (value.items.size() != 3) return std::nullopt;
  JsonResult<std::string> date = read_string(value.items[0]);
  JsonResult<std::map<std::string, double>> map = read_number_map(value.items[1]);
  JsonResult<std::uint64_t> fetched_at = read_u64(value.items[2]);
  if (!date || !map || !fetched_at) return std::nullopt;
  return Rates{std::move(*date), std::move(*map), *fetched_at};
}

JsonResult<RatesReply> read_reply_object(const JsonValue& value) {
  static constexpr std::string_view keys[] = {"base", "date", "rates"};
  JsonObjectReader r(value, "struct Reply", keys, UnknownKeys::skip);
  RatesReply reply;
  reply.base = r.get("base", Need::required, read_string).value_or("");
  reply.date = r.get("date", Need::required, read_string).value_or("");
  reply.rates = r.get("rates", Need::required, read_number_map).value_or(std::map<std::string, double>{});
  return r.finish(std::move(reply));
}

// Compares bytes, independent of the locale. "ÄBC" already fails on length, since its first letter
// takes two bytes in UTF-8.
bool is_currency_code(std::string_view code) {
  if (code.size() != 3) return false;
  for (char c : code) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

} // namespace

std::string rates_to_json(const Rates& rates) {
  JsonWriter w;
  w.begin_object();
  w.key("date");
  w.string(rates.date);
  w.key("rates");
  w.begin_object();
  for (const auto& [code, rate] : rates.rates) {
    w.key(code);
    w.floating(rate);
  }
  w.end_object();
  w.key("fetched_at");
  w.unsigned_integer(rates.fetched_at);
  w.end_object();
  return w.take();
}

std::optional<Rates> read_rates_json(std::string_view text) {
  Result<JsonValue, JsonError> document = parse_json(text);
  if (!document) return std::nullopt;
  // Every other kind goes to the object reader, which also turns away values such as null.
  if (document->kind == JsonKind::array) return read_rates_array(*document);
  JsonResult<Rates> rates = read_rates_object(*document);
  if (!rates) return std::nullopt;
  return std::move(*rates);
}

std::optional<RatesReply> read_rates_reply(std::string_view text) {
  JsonResult<RatesReply> reply = read_json(text, read_reply_object);
  if (!reply) return std::nullopt;
  return std::move(*reply);
}

std::map<std::string, double> read_rates_map(const std::map<std::string, double>& rates) {
  std::map<std::string, double> kept;
  for (const auto& [code, rate] : rates) {
    // NaN and infinity both fail isfinite. A code in lower case is dropped, not converted, so
    // "usd" cannot compete with "USD". The result may be empty.
    if (is_currency_code(code) && std::isfinite(rate) && rate > 0) kept.emplace(code, rate);
  }
  return kept;
}

} // namespace pivra

/*
 * Fills a settings record from a parsed JSON document. read_settings starts from a default record,
 * and read_members takes the document's keys one by one and looks each up in the field list. The
 * member's type then picks the read_value overload, and the one for records leads back to
 * read_members. An Outcome carries the first error straight up, so the caller gets either a
 * complete record or an error, not a half-filled one.
 */
#include "app/settings/settings_reader.h"

#include <cstdint>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "app/settings/settings_fields.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;
using settings_fields::Record;

// An error text, or none when the value read.
using Outcome = std::optional<std::string>;

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer: return "an integer";
    case Json::value_t::number_float: return "a number with a fraction or exponent";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "a value";
  }
}

std::string wrong_type(const std::string& path, std::string_view expected, const Json& value) {
  return fmt::format("{}: expected {}, found {}", path, expected, describe(value));
}

Outcome read_value(const Json& value, bool& out, const std::string& path) {
  if (!value.is_boolean()) return wrong_type(path, "true or false", value);
  out = value.get<bool>();
  return std::nullopt;
}

// Takes whole numbers that fit 32 bits. The value is fetched as 64 bits first, so 4294967296 is
// refused instead of wrapping round to 0.
Outcome read_value(const Json& value, std::uint32_t& out, const std::string& path) {
  constexpr auto max = std::numeric_limits<std::uint32_t>::max();
  // Tested before is_number_integer, which is also true for unsigned values. In the other order a
  // huge unsigned value would be fetched as signed and could be reported as negative.
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n > max) return fmt::format("{}: {} is larger than {}", path, n, max);
    out = static_cast<std::uint32_t>(n);
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    // Only "-0" reaches here with a value that fits.
    auto n = value.get<std::int64_t>();
    if (n < 0) return fmt::format("{}: {} is negative, expected a whole number from 0 to {}", path, n, max);
    out = static_cast<std::uint32_t>(n);
    return std::nullopt;
  }
  return wrong_type(path, "a whole number from 0 to 4294967295", value);
}

Outcome read_value(const Json& value, std::optional<std::uint32_t>& out, const std::string& path) {
  if (value.is_null()) {
    out.reset();
    return std::nullopt;
  }
  // Read into a plain number first, so that out changes only once the value has been accepted.
  std::uint32_t n = 0;
  if (auto failed = read_value(value, n, path)) return failed;
  out = n;
  return std::nullopt;
}

Outcome read_value(const Json& value, double& out, const std::string& path) {
  // Accepts integers as well as fractions, so a coordinate given as 48 reads as 48.0.
  if (!value.is_number()) return wrong_type(path, "a number", value);
  out = value.get<double>();
  return std::nullopt;
}

Outcome read_value(const Json& value, std::string& out, const std::string& path) {
  if (!value.is_string()) return wrong_type(path, "a string", value);
  out = value.get<std::string>();
  return std::nullopt;
}

Outcome read_value(const Json& value, std::vector<std::string>& out, const std::string& path) {
  if (!value.is_array()) return wrong_type(path, "an array of strings", value);
  // Collected apart and moved in at the end. The new list replaces the default entries instead of
  // adding to them, so [] clears the list, and a bad entry leaves out as it was.
  std::vector<std::string> items;
  items.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const Json& item = value[i];
    if (!item.is_string()) return wrong_type(fmt::format("{}[{}]", path, i), "a string", item);
    items.push_back(item.get<std::string>());
  }
  out = std::move(items);
  return std::nullopt;
}

template <typename E>
  requires std::is_enum_v<E>
Outcome read_value(const Json& value, E& out, const std::string& path) {
  const auto& names = EnumSpellings<E>::names;
  auto expected = fmt::format("one of {}", fmt::join(names, ", "));
  if (!value.is_string()) return wrong_type(path, expected, value);
  const auto& text = value.get_ref<const std::string&>();
  auto parsed = enum_from_name<E>(text);
  // For "round" as the shape this gives: appearance.shape: unknown value "round", expected one of
  // pill, notch.
  if (!parsed) return fmt::format("{}: unknown value \"{}\", expected {}", path, text, expected);
  out = *parsed;
  return std::nullopt;
}

// Declared ahead because read_members and this overload call each other for nested records.
template <Record R>
Outcome read_value(const Json& value, R& out, const std::string& path);

// Reads the members of an object into a record that already holds defaults.
template <Record R>
Outcome read_members(const Json& object, R& out, const std::string& prefix) {
  for (const auto& item : object.items()) {
    // Named copies, not a structured binding: clang before 16 cannot
    // capture those in the lambda below (the fuzz targets build with clang).
    const std::string& key = item.key();
    const Json& member = item.value();
    Outcome outcome;
    settings_fields::for_each_field(out, [&](const char* name, auto& field) {
      // The whole field list is walked for each key. Names within a list are distinct, so at most
      // one member is read. An unknown key matches none and leaves outcome empty, which is how it
      // gets skipped.
      if (key == name) outcome = read_value(member, field, prefix + key);
    });
    if (outcome) return outcome;
  }
  return std::nullopt;
}

template <Record R>
Outcome read_value(const Json& value, R& out, const std::string& path) {
  if (!value.is_object()) return wrong_type(path, "an object", value);
  // Starts from the defaults of the nested type, so keys missing from the object take those. out
  // is replaced only after every member has been read.
  R record{};
  if (auto failed = read_members(value, record, path + ".")) return failed;
  out = std::move(record);
  return std::nullopt;
}

} // namespace

Result<Settings> read_settings(const nlohmann::ordered_json& document) {
  // Checked here because read_members expects an object. There is no key path to name at this
  // level, so the message has its own wording.
  if (!document.is_object()) {
    return Error{fmt::format("expected the settings object, found {}", describe(document))};
  }
  Settings settings;
  if (auto failed = read_members(document, settings, "")) return Error{*failed};
  return settings;
}

} // namespace pivra

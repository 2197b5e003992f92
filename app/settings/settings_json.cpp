/*
 * Turns a settings record into a JSON value and that value into text. The type of a member picks
 * its to_value overload, and the overload for records calls to_value on each visited member, so
 * nested records become nested objects. Both text functions start from settings_to_value and pass
 * write_json_text a different layout.
 */
#include "app/settings/settings_json.h"

#include "app/settings/json_text.h"
#include "app/settings/settings_fields.h"

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

Json to_value(bool value) { return value; }
Json to_value(std::uint32_t value) { return static_cast<std::uint64_t>(value); }
Json to_value(double value) { return value; }
Json to_value(const std::string& value) { return value; }

Json to_value(const std::optional<std::uint32_t>& value) {
  // An absent number is written as null, not left out, and the reader turns null back into absent.
  if (!value) return nullptr;
  return to_value(*value);
}

Json to_value(const std::vector<std::string>& values) {
  // Made an array from the start, so that an empty list is written as [] and not as null.
  Json array = Json::array();
  for (const auto& value : values) array.push_back(value);
  return array;
}

template <typename E>
  requires std::is_enum_v<E>
Json to_value(E value) {
  return std::string(enum_name(value));
}

template <settings_fields::Record R>
Json to_value(const R& record) {
  Json object = Json::object();
  settings_fields::for_each_field(record, [&object](const char* name, const auto& field) {
    // ordered_json keeps keys in the order they are inserted, so the field list decides the
    // written order.
    object[name] = to_value(field);
  });
  return object;
}

} // namespace

nlohmann::ordered_json settings_to_value(const Settings& settings) { return to_value(settings); }

std::string settings_to_json(const Settings& settings) {
  return write_json_text(settings_to_value(settings), JsonLayout::compact);
}

std::string settings_file_text(const Settings& settings) {
  return write_json_text(settings_to_value(settings), JsonLayout::pretty);
}

} // namespace pivra

#include "app/settings/json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace pivra {
namespace {

using Json = nlohmann::ordered_json;

// Shortest text that reads back to the same double, in fixed notation, with
// ".0" added to whole values so the number stays a float when read again.
void append_float(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";  // JSON has no infinities or NaN
    return;
  }
  std::array<char, 512> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  std::string_view text(buffer.data(), ec == std::errc() ? static_cast<std::size_t>(end - buffer.data()) : 0);
  out += text;
  if (text.find('.') == std::string_view::npos) out += ".0";
}

void append_scalar(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::string: append_json_string(out, value.get_ref<const std::string&>()); break;
    case Json::value_t::number_float: append_float(out, value.get<double>()); break;
    default: out += value.dump(); break;  // null, booleans and integers
  }
}

} // namespace

std::string write_json_text(const nlohmann::ordered_json& value, JsonLayout layout) {
  return write_json_layout(value, layout, append_scalar);
}

} // namespace pivra

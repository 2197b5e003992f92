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

void append_string(std::string& out, const std::string& value) {
  out += Json(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

class Writer {
 public:
  explicit Writer(JsonLayout layout) : pretty_(layout == JsonLayout::pretty) {}

  void write(const Json& value, int depth) {
    switch (value.type()) {
      case Json::value_t::object: write_object(value, depth); break;
      case Json::value_t::array: write_array(value, depth); break;
      case Json::value_t::string: append_string(out_, value.get_ref<const std::string&>()); break;
      case Json::value_t::number_float: append_float(out_, value.get<double>()); break;
      default: out_ += value.dump(); break;  // null, booleans and integers
    }
  }

  std::string take() { return std::move(out_); }

 private:
  void write_object(const Json& value, int depth) {
    if (value.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      separate(first, depth + 1);
      append_string(out_, key);
      out_ += pretty_ ? ": " : ":";
      write(member, depth + 1);
    }
    newline(depth);
    out_ += '}';
  }

  void write_array(const Json& value, int depth) {
    if (value.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool first = true;
    for (const auto& item : value) {
      separate(first, depth + 1);
      write(item, depth + 1);
    }
    newline(depth);
    out_ += ']';
  }

  void separate(bool& first, int depth) {
    if (!first) out_ += ',';
    first = false;
    newline(depth);
  }

  void newline(int depth) {
    if (!pretty_) return;
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  bool pretty_;
  std::string out_;
};

} // namespace

std::string write_json_text(const nlohmann::ordered_json& value, JsonLayout layout) {
  Writer writer(layout);
  writer.write(value, 0);
  return writer.take();
}

} // namespace pivra

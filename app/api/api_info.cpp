/*
 * Writes and reads the endpoint details as JSON, and makes and checks the token in them.
 * write_api_info saves what api_info_bytes produces; parse_api_info takes an object or a four-item
 * array and gives nothing on failure, without a reason. is_reusable_api_token accepts what
 * new_api_token makes, and upper case too.
 */
#include "app/api/api_info.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/base/stored_file.h"
#include "core/json/json_reader.h"

namespace pivra {

std::string api_info_bytes(const ApiInfo& info) {
  // ordered_json keeps insertion order; plain json would sort the keys and put pid before port.
  nlohmann::ordered_json json;
  json["port"] = info.port;
  json["token"] = info.token;
  json["pid"] = info.pid;
  json["version"] = info.version;
  // With replace, invalid UTF-8 in the token or version is written as U+FFFD; the default handler
  // would throw.
  return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {

JsonResult<ApiInfo> read_api_info_object(const JsonValue& value) {
  static constexpr std::string_view keys[] = {"port", "token", "pid", "version"};
  JsonObjectReader reader(value, "struct ApiInfo", keys, UnknownKeys::skip);
  ApiInfo info;
  // The value_or defaults merely fill the struct; finish decides whether the object was
  // acceptable.
  info.port = reader.get("port", Need::required, read_u16).value_or(0);
  info.token = reader.get("token", Need::required, read_string).value_or("");
  info.pid = reader.get("pid", Need::required, read_u32).value_or(0);
  info.version = reader.get("version", Need::required, read_string).value_or("");
  return reader.finish(std::move(info));
}

std::optional<ApiInfo> read_api_info_array(const JsonValue& value) {
  // The size is checked first because the items are then read by fixed position.
  if (value.items.size() != 4) return std::nullopt;
  auto port = read_u16(value.items[0]);
  auto token = read_string(value.items[1]);
  auto pid = read_u32(value.items[2]);
  auto version = read_string(value.items[3]);
  if (!port || !token || !pid || !version) return std::nullopt;
  return ApiInfo{*port, std::move(*token), *pid, std::move(*version)};
}

}  // namespace

std::optional<ApiInfo> parse_api_info(std::string_view bytes) {
  auto document = parse_json(bytes);
  if (!document) return std::nullopt;
  if (document->kind == JsonKind::array) return read_api_info_array(*document);
  auto info = read_api_info_object(*document);
  if (!info) return std::nullopt;
  return std::move(*info);
}

Status write_api_info(const std::filesystem::path& path, const ApiInfo& info) {
  Status saved = save_stored_file(path, api_info_bytes(info));
  if (!saved) return Error{fmt::format("could not write {}: {}", path.string(), saved.error().message)};
  return {};
}

std::optional<std::string> new_api_token() {
  unsigned char bytes[32];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop asks
    // for the rest until all 32 are filled.
    const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  token.reserve(64);
  for (unsigned char byte : bytes) {
    // High half first: the byte 0x3a gives "3a", so 32 bytes make 64 digits.
    token.push_back(kDigits[byte >> 4]);
    token.push_back(kDigits[byte & 0x0f]);
  }
  return token;
}

bool is_reusable_api_token(std::string_view token) {
  if (token.size() != 64) return false;
  for (char c : token) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace pivra

#pragma once
// The endpoint file api.json that tells local programs where the API listens
// and which bearer token it wants, and the rules for that token.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/app_version.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kApiVersion = kAppVersion;

struct ApiInfo {
  std::uint16_t port = 0;
  std::string token;
  std::uint32_t pid = 0;
  std::string version;
};

// The file's exact bytes: two-space pretty JSON, keys port, token, pid,
// version, line feeds only and none after the closing brace.
std::string api_info_bytes(const ApiInfo& info);

// Reads the bytes of an api.json: an object with port, token, pid and
// version (other keys ignored, a repeated key refused) or the array
// [port, token, pid, version]; only blanks may follow. Nothing when it does not read.
std::optional<ApiInfo> parse_api_info(std::string_view bytes);

// Creates the parent folders, then replaces the file through a temporary
// sibling (write_file_atomic, mode 0600: the token is a secret). On failure an older file stays intact.
Status write_api_info(const std::filesystem::path& path, const ApiInfo& info);

// 64 lower-case hex digits of 32 bytes from the operating system's generator;
// nothing when the generator fails.
std::optional<std::string> new_api_token();

// A token from an older file is kept only in this form: exactly 64 hex digits
// of either case.
bool is_reusable_api_token(std::string_view token);

}  // namespace pivra

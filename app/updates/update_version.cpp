/*
 * Decides which release versions count as newer and which file names count as installers. Version
 * text is trimmed, split at its dots and read part by part into three numbers, which are then
 * compared with the running version's. Bad input of any kind ends in nullopt or false, so callers
 * need no separate error path.
 */
#include "app/updates/update_version.h"

#include "core/base/app_version.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::string_view kInstallerPrefix = "Pivra-Setup-";
constexpr std::string_view kInstallerSuffix = ".exe";

std::optional<std::uint64_t> parse_part(std::string_view part) {
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. With
    // 1844674407370955161 read so far, a next digit of 5 still fits and a 6 does not.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

} // namespace

std::optional<VersionTriple> parse_version(std::string_view text) {
  text = trim_white_space(text);
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  VersionTriple version{};
  for (std::size_t index = 0; index < version.size(); ++index) {
    std::size_t dot = text.find('.');
    bool last = index + 1 == version.size();
    if (last != (dot == std::string_view::npos)) return std::nullopt;
    std::optional<std::uint64_t> part = parse_part(text.substr(0, dot));
    if (!part) return std::nullopt;
    version[index] = *part;
    if (!last) text.remove_prefix(dot + 1);
  }
  return version;
}

bool is_newer_version(std::string_view text) {
  std::optional<VersionTriple> candidate = parse_version(text);
  std::optional<VersionTriple> running = parse_version(kAppVersion);
  // Arrays compare from the first element on, so major outweighs minor and minor outweighs patch.
  return candidate && running && *candidate > *running;
}

bool is_installer_file_name(std::string_view name) {
  // This also keeps the length subtraction below from going under zero.
  if (name.size() <= kInstallerPrefix.size() + kInstallerSuffix.size()) return false;
  if (!name.starts_with(kInstallerPrefix) || !name.ends_with(kInstallerSuffix)) return false;
  std::string_view middle = name.substr(kInstallerPrefix.size(), name.size() - kInstallerPrefix.size() - kInstallerSuffix.size());
  for (char c : middle) {
    if (c != '.' && (c < '0' || c > '9')) return false;
  }
  return true;
}

} // namespace pivra

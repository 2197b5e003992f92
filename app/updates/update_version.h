#pragma once
// The rules for release versions and installer file names that the update
// check and the download share.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pivra {

using VersionTriple = std::array<std::uint64_t, 3>;

// "1.2.3", "v0.10.0", " vv+1.02.3 " -> the three numbers. Blanks around the
// text and leading "v"s are ignored; each part is an optional "+" and
// decimal digits. Anything else ("1.2", "1.2.3-beta", "1..3") -> nullopt.
std::optional<VersionTriple> parse_version(std::string_view text);

// True when `text` parses and is greater than the running version.
bool is_newer_version(std::string_view text);

// "Pivra-Setup-<digits and dots>.exe", compared byte for byte.
bool is_installer_file_name(std::string_view name);

} // namespace pivra

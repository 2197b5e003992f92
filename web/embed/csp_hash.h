#pragma once
// The hash source of a content security policy for a script: the single-quoted
// "'sha256-<standard Base64 of the digest>'" text a policy lists to allow exactly those bytes.

#include <string>
#include <string_view>

namespace pivra {

std::string csp_sha256_source(std::string_view script_bytes);

}  // namespace pivra

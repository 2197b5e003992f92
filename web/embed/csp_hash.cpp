#include "web/embed/csp_hash.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace pivra {

std::string csp_sha256_source(std::string_view script_bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(script_bytes.data()), script_bytes.size(), digest);
  // 32 bytes give 44 Base64 characters plus the terminating zero EVP_EncodeBlock writes.
  unsigned char base64[45];
  int written = EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<const char*>(base64), static_cast<std::size_t>(written)) + "'";
}

}  // namespace pivra

/*
 * Compresses in one call into a buffer of the encoder's worst-case size, then cuts it to the
 * length written.
 */
#include "web/embed/brotli_encode.h"

#include <brotli/encode.h>

namespace pivra {

std::optional<std::string> brotli_compress(std::string_view plain) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
  if (out.empty()) out.resize(16);
  // Goes in as the buffer's capacity and comes back as the compressed length.
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const uint8_t*>(plain.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

}  // namespace pivra

#include "app/web/brotli_decode.h"

#include <brotli/decode.h>

namespace pivra {

std::optional<std::string> brotli_decompress(std::span<const unsigned char> stream, std::size_t plain_size) {
  // One byte of room beyond the expected size tells a longer stream from an exact one.
  std::string plain(plain_size + 1, '\0');
  std::size_t decoded = plain.size();
  BrotliDecoderResult result = BrotliDecoderDecompress(stream.size(), stream.data(), &decoded,
                                                       reinterpret_cast<uint8_t*>(plain.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != plain_size) return std::nullopt;
  plain.resize(decoded);
  return plain;
}

}  // namespace pivra

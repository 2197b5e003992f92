#pragma once
// Lines of a byte stream through an 8 KiB buffer. A line ends at "\n"; the
// "\n" and one "\r" before it are removed; a last line without "\n" still
// counts. A line that is not valid UTF-8, or longer than kMaxLineBytes, is a
// read failure.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "core/base/result.h"

namespace pivra::cli {

// Where the bytes come from: the body of an HTTP reply, or a script in tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Bytes put into `buffer`; 0 at the end of the stream.
  virtual Result<std::size_t, Error> read(char* buffer, std::size_t size) = 0;
};

class LineReader {
 public:
  static constexpr std::size_t kBufferSize = 8192;
  // An event line holds one activity, at most about 1.5 MB.
  static constexpr std::size_t kMaxLineBytes = 8 * 1024 * 1024;

  explicit LineReader(std::unique_ptr<ByteSource> source);

  // The next line; nothing at the end of the stream; an Error when reading
  // fails (then, and after the end, every later call gives the same answer).
  Result<std::optional<std::string>, Error> next_line();

 private:
  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<std::array<char, kBufferSize>> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool finished_ = false;
  std::optional<Error> failure_;
};

} // namespace pivra::cli

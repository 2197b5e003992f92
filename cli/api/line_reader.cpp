/*
 * Cuts the bytes of a ByteSource into lines. The range from `begin_` to `end_` holds what is still
 * unread in the buffer, so bytes after a "\n" wait there for the next call. The end and a failure
 * are both remembered, and the source is not read again after either.
 */
#include "cli/api/line_reader.h"

#include <algorithm>

#include "core/base/byte_size_text.h"
#include "core/text/unicode.h"

namespace pivra::cli {

LineReader::LineReader(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)), buffer_(std::make_unique<std::array<char, kBufferSize>>()) {}

Result<std::optional<std::string>, Error> LineReader::next_line() {
  if (failure_) return *failure_;
  if (finished_) return std::optional<std::string>{};
  std::string line;
  bool any = false;
  for (;;) {
    if (begin_ == end_) {
      auto got = source_->read(buffer_->data(), buffer_->size());
      if (!got) {
        failure_ = got.take_error();
        return *failure_;
      }
      if (*got == 0) {
        finished_ = true;
        if (!any) return std::optional<std::string>{};
        break;
      }
      begin_ = 0;
      end_ = *got;
    }
    // Tells an unfinished last line from a clean end: "ab" then the end gives "ab", while "ab\n"
    // gives nothing on the second call.
    any = true;
    const char* start = buffer_->data() + begin_;
    const char* stop = buffer_->data() + end_;
    const char* feed = std::find(start, stop, '\n');
    line.append(start, feed);
    // Checked after each piece, so `line` exceeds the limit by at most one buffer.
    if (line.size() > kMaxLineBytes) {
      failure_ = Error{"the stream sent a line longer than " + byte_size_text(kMaxLineBytes)};
      return *failure_;
    }
    if (feed != stop) {
      begin_ = static_cast<std::size_t>(feed - buffer_->data()) + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      break;
    }
    begin_ = end_;
  }
  // Checked on the joined line, since a character may be split between two reads.
  if (!is_valid_utf8(line)) {
    failure_ = Error{"the stream sent a line that is not valid UTF-8"};
    return *failure_;
  }
  return std::optional<std::string>{std::move(line)};
}

} // namespace pivra::cli

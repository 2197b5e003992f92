/*
 * Opens the selector, then polls on the calling thread until a picture, a timeout or a newer
 * request ends the wait. The clipboard's sequence number gates the reads, so its content is
 * fetched only after a change. Both ways out of the loop close the opening by its own number.
 */
#include "app/snip/capture_snip.h"

#include <cstdio>
#include <thread>

#include <fmt/format.h>

#include "app/snip/snip_picture.h"

namespace pivra {

SnipClock steady_snip_clock() {
  return {[] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
          },
          [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }};
}

std::optional<std::string> capture_snip(SnipCapture& capture, const std::function<bool()>& still_current) {
  std::uint64_t sequence = capture.clipboard.sequence();
  Result<std::uint64_t> opened = capture.selector.open();
  if (!opened) {
    fmt::print(stderr, fmt::runtime(kSelectorFailedLine), opened.error().message);
    return std::nullopt;
  }
  const std::uint64_t opening = *opened;
  const auto start = capture.clock.now();
  bool seen = false;
  bool gone = false;
  std::chrono::milliseconds gone_since{0};
  auto give_up = [&]() -> std::optional<std::string> {
    capture.selector.close(opening);
    return std::nullopt;
  };
  for (;;) {
    if (capture.clock.now() - start >= kSnipLongestWait) return give_up();
    if (!still_current()) return give_up();
    capture.clock.sleep(kSnipPollPeriod);
    const std::uint64_t now_sequence = capture.clipboard.sequence();
    if (now_sequence != sequence) {
      sequence = now_sequence;
      if (std::optional<std::string> picture = read_snip_picture(capture.clipboard)) {
        capture.selector.close(opening);
        return picture;
      }
    }
    const auto now = capture.clock.now();
    if (capture.selector.is_open(opening)) {
      seen = true;
      gone = false;
      continue;
    }
    // Until one poll has found the selector open, "not open" means not shown yet, so the longer
    // limit applies.
    if (!seen) {
      if (now - start >= kSnipNeverShown) return give_up();
      continue;
    }
    if (!gone) {
      gone = true;
      gone_since = now;
    }
    // The grace lets a picture arrive after the selector has closed. Found closed at 800 ms, the
    // wait goes on at 2,200 (1,400 gone) and ends at 2,400.
    if (now - gone_since >= kSnipClosedGrace) return give_up();
  }
}

} // namespace pivra

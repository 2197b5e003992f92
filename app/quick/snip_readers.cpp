/*
 * Turns a press into a detached thread that captures a snip, decodes it and posts the resulting
 * card. start_snip_reader claims the request and sets the status before the thread exists, so
 * end_reader, reached after success, cancel or failure, has a start to undo.
 */
#include "app/quick/snip_readers.h"

#include <cstdio>

#include <fmt/format.h>

#include "app/ocr/recognize_snip_text.h"
#include "app/ocr/text_cards.h"
#include "app/png/png_codec.h"
#include "app/quick/qr_snip.h"
#include "core/base/named_thread.h"

namespace pivra {

void start_snip_reader(const std::shared_ptr<QuickState>& quick, bool scan) {
  SnipRequests& requests = *quick->snips().requests;
  const std::uint64_t request = requests.begin();
  requests.clear_snipping();
  quick->start_reader(request, scan);
  // The captured shared_ptr keeps the state alive for the reference run_snip_reader works on.
  Status started = start_detached_thread("pivra-snip-read", [quick, request, scan] { run_snip_reader(*quick, request, scan); });
  if (!started) {
    fmt::print(stderr, fmt::runtime(kReaderThreadFailed), started.error().message);
    quick->end_reader(request);
  }
}

void run_snip_reader(QuickState& quick, std::uint64_t request, bool scan) {
  const SnipService& snips = quick.snips();
  std::optional<std::string> png = snips.capture(request);
  // A request replaced during its capture must touch neither the clipboard nor the cards.
  if (png && snips.requests->is_current(request)) {
    if (std::optional<PixelBuffer> picture = decode_png_rgba(*png, kSnipDecodeLimit)) {
      upsert_quick_card(quick.store(), scan ? scan_qr_snip(*snips.clipboard, *picture)
                                            : recognize_snip_text(quick.engines(), *snips.clipboard, *picture));
    } else {
      upsert_quick_card(quick.store(), text_error_card(kSnipNotAnImage));
    }
  }
  quick.end_reader(request);
}

} // namespace pivra

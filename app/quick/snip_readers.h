#pragma once
// The two screen readers: a press starts one request, whose thread
// ("pivra-snip-read") waits for the snip and hands the picture to the QR
// step or the text step. A newer request (reader or screenshot) replaces a
// waiting one; the older thread then posts nothing and leaves the status to
// the newer reader.

#include <cstdint>
#include <memory>
#include <string_view>

#include "app/quick/quick_state.h"

namespace pivra {

inline constexpr std::string_view kReaderThreadFailed = "[pivra] could not start the snip reader: {}\n";

// scan: the QR reader; otherwise the text reader.
void start_snip_reader(const std::shared_ptr<QuickState>& quick, bool scan);
// The body of a reader's thread.
void run_snip_reader(QuickState& quick, std::uint64_t request, bool scan);

} // namespace pivra

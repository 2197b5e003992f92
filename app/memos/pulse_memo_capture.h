#pragma once
// The default microphone through the sound server (PulseAudio, or PipeWire's
// PulseAudio service). The capture has its own connection and main loop,
// driven by the recorder's thread in its 20 ms cycles: a recording stream
// reads steadily and must not wait behind the shared connection's queries.
// It records the default source in that source's own format, without moving
// to another source when it goes away; a sink's monitor is never a
// microphone.

#include <memory>

#include "app/memos/memo_capture.h"

namespace pivra {

std::unique_ptr<MemoCapture> make_pulse_memo_capture();

} // namespace pivra

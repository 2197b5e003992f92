#pragma once
// The clipboard's part of the application state: the history, loaded at
// start-up, and the desktop clipboard (opened by the program; null in tests
// that need none).

#include <memory>

#include "app/clipboard/clip_history.h"
#include "app/clipboard/clipboard.h"

namespace pivra {

struct ClipboardRecords {
  std::shared_ptr<ClipboardStore> clipboard_history = std::make_shared<ClipboardStore>();
  std::shared_ptr<Clipboard> clipboard;
};

} // namespace pivra

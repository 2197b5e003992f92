#pragma once

#include <memory>

#include "app/clipboard/clipboard.h"

namespace pivra {

// The desktop's clipboard: the X11 layer on $DISPLAY, or, when that cannot
// be opened, a stand-in that reads nothing and refuses every offer with the
// reason in one sentence.
std::shared_ptr<Clipboard> open_system_clipboard();

} // namespace pivra

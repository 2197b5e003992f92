#pragma once
// The text of an operating-system error as users see it everywhere:
// the system's message, then the number ("Permission denied (os error 13)").

#include <string>

namespace pivra {

std::string os_error_text(int code);

// The system's message alone ("Permission denied"), for a person reading a card: the number means
// nothing there.
std::string os_error_words(int code);

} // namespace pivra

#pragma once
// The text of an operating-system error as users see it everywhere:
// the system's message, then the number ("Permission denied (os error 13)").

#include <string>

namespace pivra {

std::string os_error_text(int code);

} // namespace pivra

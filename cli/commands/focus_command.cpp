#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_focus(FocusArgs /*args*/) { return not_available_yet("focus"); }

} // namespace pivra::cli

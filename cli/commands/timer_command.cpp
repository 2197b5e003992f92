#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_timer(TimerArgs /*args*/) { return not_available_yet("timer"); }

} // namespace pivra::cli

#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_push(PushArgs /*args*/) { return not_available_yet("push"); }

} // namespace pivra::cli

#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_hook(Hook /*args*/) { return not_available_yet("hook"); }

} // namespace pivra::cli

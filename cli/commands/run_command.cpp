#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_run(RunArgs /*args*/) { return not_available_yet("run"); }

} // namespace pivra::cli

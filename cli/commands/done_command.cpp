#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_done(DoneArgs /*args*/) { return not_available_yet("done"); }

} // namespace pivra::cli

#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_rm(RmArgs /*args*/) { return not_available_yet("rm"); }

} // namespace pivra::cli

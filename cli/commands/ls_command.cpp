#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_ls(LsArgs /*args*/) { return not_available_yet("ls"); }

} // namespace pivra::cli

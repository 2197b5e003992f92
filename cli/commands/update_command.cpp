#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_update(UpdateArgs /*args*/) { return not_available_yet("update"); }

} // namespace pivra::cli

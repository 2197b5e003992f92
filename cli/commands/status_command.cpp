#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_status(StatusArgs /*args*/) { return not_available_yet("status"); }

} // namespace pivra::cli

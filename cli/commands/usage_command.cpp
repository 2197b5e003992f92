#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_usage(UsageArgs /*args*/) { return not_available_yet("usage"); }

} // namespace pivra::cli

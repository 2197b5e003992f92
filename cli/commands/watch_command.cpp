#include "cli/commands/handlers.h"

namespace pivra::cli {

HandlerResult run_watch(WatchArgs /*args*/) { return not_available_yet("watch"); }

} // namespace pivra::cli

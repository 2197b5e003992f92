#pragma once
// Dispatch of one native command call.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/shell/app.h"
#include "app/shell/command_result.h"
#include "app/shell/command_table.h"

namespace pivra {

// Looks `name` up and runs its handler. Returns false for a name outside the
// table: nothing runs and `reply` is not called (the caller refuses the call
// in its own words). Otherwise `reply` is called exactly once: a synchronous
// command replies before this returns, whatever else is out; a serial one
// is handed to its row's work queue and an asynchronous one to the runtime's
// blocking pool, and each replies through the windowing thread's queue when
// its work ends; a deferred one replies whenever its handler
// hands the reply on. A handler that throws replies with the failure.
bool invoke_handler(const AppHandle& app, const CommandTable& table, const std::string& name,
                    nlohmann::ordered_json args, const std::string& window, ReplySink reply);

// The refusal of a name outside the table: "command "x" not found".
std::string command_not_found(std::string_view name);

} // namespace pivra

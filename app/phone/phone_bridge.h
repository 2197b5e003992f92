#pragma once
// The phone bridge: the TCP listener that paired phones connect to, its
// accept loop on the async runtime, and stopping it.

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/data_dir.h"
#include "core/base/result.h"

namespace pivra {

class AsyncRuntime;
struct PhoneHub;

inline constexpr std::string_view kCouldNotListen = "could not listen on {}:{}: {}";

// PIVRA_PHONE_BIND when it is set and valid UTF-8 (unchanged: it may be a
// name to resolve), else "0.0.0.0".
std::string phone_bind_host(const EnvLookup& env = process_env);

// Binds `host`:`port` and starts accepting phones on the runtime; returns
// the bound address ("0.0.0.0:47801", "[::1]:47801"). While the bridge runs
// it returns the running address and changes nothing. A failed bind is
// kept as the bridge error, announced, and returned as
// "could not listen on {host}:{port}: {system text}". Blocks while the host
// is resolved: call it off the runtime's worker threads.
Result<std::string> start_phone_bridge(const std::shared_ptr<PhoneHub>& hub, AsyncRuntime& runtime,
                                       std::uint16_t port, const std::string& host);

// Stops accepting, ends every connection at its next turn (orderly), ends a
// pairing and announces. Sessions and batteries stay. Cannot fail.
void stop_phone_bridge(PhoneHub& hub);

// Connections the running bridge serves now (0 when it is stopped).
unsigned phone_connection_count(PhoneHub& hub);

} // namespace pivra

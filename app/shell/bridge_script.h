#pragma once
// The page side of the bridge: the script injected at document start into
// every page of the application, and the texts the native side sends back
// through it. The script defines window.__PIVRA__ {invoke, listen, window:
// {setSize, hide, close}} over the script message handler named
// kBridgeHandler, whose messages are {"cmd": name, "args": object}.
//
// Commands without a colon are the application's native commands; the shell's
// own are "event:listen" and "event:unlisten" {event}, "window:set_size"
// {width, height}, "window:hide" and "window:close".

#include <string>
#include <string_view>

#include "app/shell/command_result.h"

namespace pivra {

inline constexpr std::string_view kBridgeHandler = "pivra";

std::string_view bridge_script();

// The text a call's promise receives: {"ok": value} or {"error": sentence};
// the script resolves with the value or rejects with the sentence.
std::string reply_envelope(const CommandResult& result);

// The body of the one function that hands every event to a page's listeners
// of its name, called with the arguments `event` (the name) and `payload`
// (the payload's JSON text). Being the same text each time, the page's engine
// compiles it once; a script that spelled out each payload would be new code
// to compile, and to keep, for every event.
inline constexpr std::string_view kEventDeliveryBody =
    "window.__PIVRA_EVENT__ && window.__PIVRA_EVENT__(event, payload);";

} // namespace pivra

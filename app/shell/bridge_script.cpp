/*
 * Holds the script that gives pages their bridge and builds the text that answers a call. In the
 * page, call posts a command and passes either outcome of the promise to answer, which returns the
 * value or throws the error. listen adds its handler to the map before asking the native side, and
 * takes it out again if that is refused. deliver parses an event's text once and hands the same
 * value to each handler of that name.
 */
#include "app/shell/bridge_script.h"

#include <nlohmann/json.hpp>

namespace pivra {

// A page without the message handler, or one that already has the bridge, is left as it is. Each
// listen wraps its function in a new entry, so the same function registered twice is called twice
// and removed one at a time. Delivery loops over a copy of the set, so handlers may add or remove
// listeners as they run.
std::string_view bridge_script() {
  // The handler and the JSON functions are captured before any page script
  // runs, so a page cannot redirect the bridge later. Each listen is
  // registered natively before its promise resolves, so no event sent after
  // that moment is missed.
  static constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  if (window.__PIVRA__) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.pivra;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const parse = JSON.parse;
  const has = Object.prototype.hasOwnProperty;

  // The native side sends its envelope as the reply's message text, which
  // reaches the page as the rejection (a string, or an error's message).
  const answer = (text) => {
    const reply = parse(text);
    if (has.call(reply, "error")) throw reply.error;
    return reply.ok;
  };
  const call = (cmd, args) =>
    post({ cmd: String(cmd), args: args === undefined || args === null ? {} : args }).then(answer, (rejection) =>
      answer(typeof rejection === "string" ? rejection : rejection && rejection.message));

  const listeners = new Map();
  // The native side hands over each event's payload as JSON text.
  const deliver = (event, text) => {
    const entries = listeners.get(event);
    if (!entries) return;
    let payload;
    try {
      payload = parse(text);
    } catch (error) {
      console.error(error);
      return;
    }
    for (const entry of Array.from(entries)) {
      try {
        entry.handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  };
  Object.defineProperty(window, "__PIVRA_EVENT__", { value: deliver });

  const listen = async (event, handler) => {
    const name = String(event);
    if (typeof handler !== "function") throw "listen needs a handler function";
    let entries = listeners.get(name);
    if (!entries) {
      entries = new Set();
      listeners.set(name, entries);
    }
    const entry = { handler };
    entries.add(entry);
    try {
      await call("event:listen", { event: name });
    } catch (sentence) {
      entries.delete(entry);
      throw sentence;
    }
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      entries.delete(entry);
      call("event:unlisten", { event: name }).catch(() => {});
    };
  };

  const nothing = () => undefined;
  const bridge = Object.freeze({
    invoke: (command, args) => call(command, args),
    listen,
    emit: (event, payload) => call("event:emit", { event: String(event), payload }).then(nothing),
    emitTo: (target, event, payload) =>
      call("event:emit_to", { target: String(target), event: String(event), payload }).then(nothing),
    window: Object.freeze({
      setSize: (width, height) => call("window:set_size", { width, height }).then(nothing),
      hide: () => call("window:hide", {}).then(nothing),
      close: () => call("window:close", {}).then(nothing),
    }),
  });
  Object.defineProperty(window, "__PIVRA__", { value: bridge, enumerable: true });
})();
)JS";
  return kScript;
}

std::string reply_envelope(const CommandResult& result) {
  // The value is already JSON text and goes in unparsed, so it must be one complete value: 5 gives
  // {"ok":5}.
  if (result.ok()) return "{\"ok\":" + result.value().json + "}";
  nlohmann::ordered_json envelope = {{"error", result.error().sentence}};
  // Should the sentence hold bytes that are not UTF-8, the replace handler substitutes them where
  // dump would otherwise throw.
  return envelope.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace pivra

// A stand-in for the native bridge the desktop shell injects. It must stay self-contained: the
// browser tests inject its source text before the page's scripts.
//
// config.replies maps a command to {ok: value} or {error: "sentence"}; any other command is
// refused with "unknown command <name>". Every call is logged; tests emit events through
// target.__pivra_stub__.emit(event, payload).
export function stub_bridge(config, target) {
  const calls = [];
  const listeners = new Map();
  const reply = (command) => {
    const entry = config.replies[command];
    if (entry === undefined) return Promise.reject(`unknown command ${command}`);
    if (Object.prototype.hasOwnProperty.call(entry, "error")) return Promise.reject(entry.error);
    return Promise.resolve(structuredClone(entry.ok === undefined ? null : entry.ok));
  };
  const window_call = (name, args) => {
    calls.push({ command: `window:${name}`, args });
    return Promise.resolve();
  };
  target.__PIVRA__ = {
    invoke(command, args) {
      calls.push({ command, args: structuredClone(args ?? {}) });
      return reply(command);
    },
    listen(event, handler) {
      calls.push({ command: "event:listen", args: { event } });
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(handler);
      return Promise.resolve(() => listeners.get(event).delete(handler));
    },
    window: {
      setSize: (width, height) => window_call("set_size", { width, height }),
      hide: () => window_call("hide", {}),
      close: () => window_call("close", {}),
    },
  };
  target.__pivra_stub__ = {
    calls,
    emit(event, payload) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler(structuredClone(payload));
    },
    listener_count: (event) => listeners.get(event)?.size ?? 0,
  };
}

// A stand-in for the native bridge the desktop shell injects. It must stay self-contained: the
// browser tests inject its source text before the page's scripts.
//
// config.replies maps a command to a reply:
//   {ok: value}        resolves with the value
//   {error: "text"}    rejects with the sentence
//   {echo: "key"}      resolves with the call's own argument of that key (as save_settings does)
//   {hold: true}       keeps the call waiting until the test releases it
// Any other command is refused with "unknown command <name>". Every call is logged; tests emit
// events through target.__pivra_stub__.emit(event, payload), release held calls with
// release(command, reply, index) and change a reply with set_reply(command, reply).
export function stub_bridge(config, target) {
  const calls = [];
  const listeners = new Map();
  const held = [];
  const settle = (entry, args) => {
    if (Object.prototype.hasOwnProperty.call(entry, "error")) return Promise.reject(entry.error);
    if (Object.prototype.hasOwnProperty.call(entry, "echo")) return Promise.resolve(structuredClone(args[entry.echo] ?? null));
    return Promise.resolve(structuredClone(entry.ok === undefined ? null : entry.ok));
  };
  const reply = (command, args) => {
    const entry = config.replies[command];
    if (entry === undefined) return Promise.reject(`unknown command ${command}`);
    if (entry.hold) {
      return new Promise((resolve, reject) => held.push({ command, args, resolve, reject }));
    }
    return settle(entry, args);
  };
  const window_call = (name, args) => {
    calls.push({ command: `window:${name}`, args });
    return Promise.resolve();
  };
  target.__PIVRA__ = {
    invoke(command, args) {
      const copy = structuredClone(args ?? {});
      calls.push({ command, args: copy });
      return reply(command, copy);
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
    held_count: (command) => held.filter((h) => h.command === command).length,
    // Answers the index-th waiting call of the command (the oldest by default) with the reply.
    release(command, answer, index = 0) {
      const waiting = held.filter((h) => h.command === command);
      const call = waiting[index];
      if (!call) throw new Error(`no held call of ${command} at ${index}`);
      held.splice(held.indexOf(call), 1);
      settle(answer, call.args).then(call.resolve, call.reject);
    },
    set_reply(command, answer) {
      config.replies[command] = answer;
    },
  };
}

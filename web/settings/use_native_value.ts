// A value a section reads from the application and keeps while it is shown. Each ask sends the
// reader command again; an answer older than the value already taken (asks can cross), and
// every answer after the section has gone, is dropped. A failed ask is logged and the value
// stays.
import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../shared/bridge";

export interface NativeValue<T> {
  value: T;
  ask(): void;
  // A value a command replied with; it counts as newer than every ask already sent.
  take(value: T): void;
}

export function use_native_value<T>(command: string, initial: T, args: Record<string, unknown> = {}): NativeValue<T> {
  const [value, set_value] = useState<T>(initial);
  const shown = use_shown();
  const order = useRef({ sent: 0, taken: 0 });
  const args_now = useRef(args);
  args_now.current = args;

  const ask = useCallback(() => {
    const current = order.current;
    const seq = ++current.sent;
    invoke<T>(command, args_now.current).then(
      (reply) => {
        if (!shown() || seq < current.taken) return;
        current.taken = seq;
        set_value(reply);
      },
      (sentence) => {
        if (shown()) console.error(`${command} failed: ${sentence}`);
      },
    );
  }, [command, shown]);

  const take = useCallback(
    (next: T) => {
      if (!shown()) return;
      order.current.taken = ++order.current.sent;
      set_value(next);
    },
    [shown],
  );

  return { value, ask, take };
}

// Whether a command's reply may still change the view: false once the view has gone.
export function use_shown(): () => boolean {
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  return useCallback(() => shown.current, []);
}

// The pages' only way to the native side.
//
// The desktop shell injects, at document start and before any page script, a user script that
// defines this object on window:
//
//   window.__PIVRA__ = {
//     invoke(command: string, args: object): Promise<any>,
//         // resolves with the command's JSON reply (null when it has none); rejects with the
//         // command's failure sentence as a string
//     listen(event: string, handler: (payload: any) => void): Promise<() => void>,
//         // the handler gets each event's JSON payload (null when it has none); the promise
//         // resolves once subscribed, with a function that unsubscribes
//     window: {                       // the window that holds this page
//       setSize(width: number, height: number): Promise<void>,   // logical pixels
//       hide(): Promise<void>,
//       close(): Promise<void>,
//     },
//   }
//
// Tests hand the module another transport of the same shape with set_transport.

export interface NativeWindow {
  setSize(width: number, height: number): Promise<void>;
  hide(): Promise<void>;
  close(): Promise<void>;
}

export interface NativeBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  window: NativeWindow;
}

export type Unlisten = () => void;

declare global {
  interface Window {
    __PIVRA__?: NativeBridge;
  }
}

const MISSING_BRIDGE = "The connection to Pivra is not available.";

let override: NativeBridge | null = null;

export function set_transport(transport: NativeBridge | null): void {
  override = transport;
}

function transport(): NativeBridge | null {
  if (override) return override;
  if (typeof window !== "undefined" && window.__PIVRA__) return window.__PIVRA__;
  return null;
}

// Pages show a failure as the native sentence unchanged, so every rejection becomes one text.
export function failure_sentence(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  if (reason === null || reason === undefined) return "The command failed.";
  try {
    return JSON.stringify(reason);
  } catch {
    return String(reason);
  }
}

async function through<T>(call: (bridge: NativeBridge) => Promise<T>): Promise<T> {
  const bridge = transport();
  if (!bridge) throw MISSING_BRIDGE;
  try {
    return await call(bridge);
  } catch (reason) {
    throw failure_sentence(reason);
  }
}

export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return through((bridge) => bridge.invoke(command, args) as Promise<T>);
}

export function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  return through((bridge) => bridge.listen(event, handler as (payload: unknown) => void));
}

export const current_window = {
  setSize(width: number, height: number): Promise<void> {
    return through((bridge) => bridge.window.setSize(width, height));
  },
  hide(): Promise<void> {
    return through((bridge) => bridge.window.hide());
  },
  close(): Promise<void> {
    return through((bridge) => bridge.window.close());
  },
};

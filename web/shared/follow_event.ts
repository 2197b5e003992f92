// Follows an event until the returned teardown runs. Subscribing completes asynchronously; a
// teardown that comes first cancels the subscription as soon as it completes, so the handler
// never runs after teardown.
import { listen, type Unlisten } from "./bridge";

export function follow_event<T>(event: string, handler: (payload: T) => void): () => void {
  let torn_down = false;
  let unlisten: Unlisten | null = null;
  listen<T>(event, (payload) => {
    if (!torn_down) handler(payload);
  }).then(
    (stop) => {
      if (torn_down) stop();
      else unlisten = stop;
    },
    (sentence) => console.error(`could not follow ${event}: ${sentence}`),
  );
  return () => {
    torn_down = true;
    unlisten?.();
  };
}
